// The serial-port list from a fake tty class tree.
#include "discovery/serial_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/serial_port_names.h"

namespace fs = std::filesystem;

namespace {

class FakeTtyClass {
  public:
    FakeTtyClass() {
        char tmpl[] = "/tmp/ttyclassXXXXXX";
        root_ = ::mkdtemp(tmpl);
    }
    ~FakeTtyClass() { fs::remove_all(root_); }
    // A tty; withDevice gives it a device link, uartType a serial-core type attribute.
    void add(const std::string& name, bool withDevice, int uartType = -1) {
        fs::create_directories(root_ / name);
        if (withDevice) fs::create_directory_symlink("/", root_ / name / "device");
        if (uartType >= 0) std::ofstream(root_ / name / "type") << uartType << "\n";
    }
    std::string path() const { return root_.string(); }

  private:
    fs::path root_;
};

struct RecordingPortView : discovery::SerialPortView {
    std::vector<std::string> entries;
    int selected = -1;
    void clearSerialPorts() override { entries.clear(), selected = -1; }
    void appendSerialPort(const std::string& n) override { entries.push_back(n); }
    int serialPortCount() override { return static_cast<int>(entries.size()); }
    void selectSerialPort(int i) override { selected = i; }
};

}  // namespace

TEST(SerialPortNames, RealDevicesOnlyInNaturalOrder) {
    FakeTtyClass tty;
    tty.add("tty0", false);  // a virtual console
    tty.add("console", false);
    tty.add("ptmx", false);
    tty.add("ttyS10", true, 4);
    tty.add("ttyS2", true, 4);
    tty.add("ttyS3", true, 0);  // a serial-core slot with no UART behind it
    tty.add("ttyUSB0", true);
    tty.add("ttyACM0", true);
    tty.add("tty\x01x", true);  // an unprintable name is never listed
    EXPECT_EQ(platform::listSerialPortNames(tty.path()),
              (std::vector<std::string>{"ttyACM0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

TEST(SerialPortNames, MissingClassGivesNoPorts) {
    EXPECT_TRUE(platform::listSerialPortNames("/nonexistent/tty").empty());
}

TEST(SerialPortNames, OnlyPlainDeviceNamesAreSafe) {
    const std::pair<const char*, bool> cases[] = {
        {"ttyUSB0", true}, {"rfcomm0", true}, {"", false},    {".", false},
        {"..", false},     {"pts/3", false},  {"a b", false}, {"x\x7f", false},
    };
    for (auto [name, safe] : cases) EXPECT_EQ(platform::isSafeDeviceName(name), safe) << name;
}

TEST(SerialPortList, RefillsTheBoxAndSelectsTheFirstEntry) {
    RecordingPortView view;
    discovery::listSerialPorts(view, {"ttyS0", "ttyUSB1"});
    discovery::listSerialPorts(view, {"ttyS0", "ttyUSB1"});
    EXPECT_EQ(view.entries, (std::vector<std::string>{"ttyS0", "ttyUSB1"}));
    EXPECT_EQ(view.selected, 0);
    discovery::listSerialPorts(view, {});
    EXPECT_TRUE(view.entries.empty());
    EXPECT_EQ(view.selected, -1);
}
