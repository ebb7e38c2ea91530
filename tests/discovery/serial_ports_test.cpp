// The serial-port list from a fake tty class tree.
#include "discovery/serial_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/serial_port_names.h"

namespace fs = std::filesystem;

namespace {

// A temporary directory laid out like the system's tty class: one subdirectory per tty, whose
// "device" link and "type" file are what the listing goes by. It lives as long as the object.
class FakeTtyClass {
  public:
    FakeTtyClass() {
        // mkdtemp writes the final name over the six X's, so it needs a writable array; the
        // returned pointer is into that array and is copied to root_ before the array goes away.
        char tmpl[] = "/tmp/ttyclassXXXXXX";
        root_ = ::mkdtemp(tmpl);
    }
    // remove_all deletes symbolic links without following them, so the "device" links that point
    // to "/" do no harm.
    ~FakeTtyClass() { fs::remove_all(root_); }
    // A tty; withDevice gives it a device link, uartType a serial-core type attribute.
    void add(const std::string& name, bool withDevice, int uartType = -1) {
        fs::create_directories(root_ / name);
        // The link's presence is what counts for the listing, so an existing directory such as "/"
        // will do as its target.
        if (withDevice) fs::create_directory_symlink("/", root_ / name / "device");
        if (uartType >= 0) std::ofstream(root_ / name / "type") << uartType << "\n";
    }
    // A port of a USB adapter: its device link points `depth` levels below the USB device
    // (1 for a modem's interface, 2 for a converter's port), which names maker and model.
    void addUsb(const std::string& name, int depth, const std::string& maker, const std::string& model) {
        // The "devices" directory lies among the tty entries but has no "device" link of its own,
        // so the listing has to pass over it.
        const fs::path usb = root_ / "devices" / ("usb-" + name);
        fs::path device = usb / "1-1:1.0";
        // The maker and model files are in usb. At depth 1 the link's target is usb/1-1:1.0, whose
        // parent holds them; at depth 2 it is usb/1-1:1.0/<name>, and the lookup has to climb one
        // level more.
        if (depth == 2) device /= name;
        fs::create_directories(device);
        // An empty text leaves the file out, which gives an adapter without that attribute instead
        // of one with a blank value.
        if (!maker.empty()) std::ofstream(usb / "manufacturer") << maker << "\n";
        if (!model.empty()) std::ofstream(usb / "product") << model << "\n";
        fs::create_directories(root_ / name);
        fs::create_directory_symlink(device, root_ / name / "device");
    }
    std::string path() const { return root_.string(); }

  private:
    fs::path root_;
};

// Stands in for the port box. A selection of -1 means none, and clearing resets it, so a selection
// seen after a refill was made by that refill.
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
    // The number in a name is compared as a number: ttyS2 comes before ttyS10, which plain text
    // order would reverse. ttyS3 drops out for its type 0, while ttyUSB0 and ttyACM0, which have
    // no type file, stay in.
    EXPECT_EQ(platform::listSerialPortNames(tty.path()),
              (std::vector<std::string>{"ttyACM0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

TEST(SerialPortNames, USBAdaptersAreDescribedByMakerAndModel) {
    FakeTtyClass tty;
    tty.addUsb("ttyUSB0", 2, "FTDI", "FT232R USB UART");
    tty.addUsb("ttyACM0", 1, "Arduino (www.arduino.cc)", "Arduino Uno");
    tty.addUsb("ttyUSB1", 2, "Prolific", "Prolific USB-Serial Controller");  // the model names the maker
    tty.addUsb("ttyUSB2", 2, "", "USB2.0-Serial");
    // The tab becomes a space and the description is cut at 64 characters: "Evil Corp " takes 10,
    // which leaves 54 of the 100 x's. The escape sequence behind them falls to the cut.
    tty.addUsb("ttyUSB3", 2, "Evil\tCorp", std::string(100, 'x') + "\x1b[2J");
    tty.add("ttyS2", true, 4);  // on the board: nothing more to say
    const std::map<std::string, std::string> expected = {
        {"ttyUSB0", "FTDI FT232R USB UART"},
        {"ttyACM0", "Arduino (www.arduino.cc) Arduino Uno"},
        {"ttyUSB1", "Prolific USB-Serial Controller"},
        {"ttyUSB2", "USB2.0-Serial"},
        {"ttyUSB3", "Evil Corp " + std::string(54, 'x')},
    };
    EXPECT_EQ(platform::serialPortDescriptions(tty.path()), expected);
    EXPECT_EQ(platform::listSerialPortNames(tty.path()),
              (std::vector<std::string>{"ttyACM0", "ttyS2", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"}))
        << "the names and their order are as before";
}

TEST(SerialPortNames, MissingClassGivesNoPorts) {
    // A missing directory counts as having no ports; it must not surface as a filesystem
    // exception.
    EXPECT_TRUE(platform::listSerialPortNames("/nonexistent/tty").empty());
}

TEST(SerialPortNames, OnlyPlainDeviceNamesAreSafe) {
    // Refused are the empty name, the two directory names, and names with a slash, a space or an
    // unprintable character such as 0x7F.
    const std::pair<const char*, bool> cases[] = {
        {"ttyUSB0", true}, {"rfcomm0", true}, {"", false},    {".", false},
        {"..", false},     {"pts/3", false},  {"a b", false}, {"x\x7f", false},
    };
    for (auto [name, safe] : cases) EXPECT_EQ(platform::isSafeDeviceName(name), safe) << name;
}

TEST(SerialPortList, RefillsTheBoxAndSelectsTheFirstEntry) {
    RecordingPortView view;
    discovery::listSerialPorts(view, {"ttyS0", "ttyUSB1"});
    // The same call again must leave two entries, not four, which shows that the box is cleared
    // before it is filled.
    discovery::listSerialPorts(view, {"ttyS0", "ttyUSB1"});
    EXPECT_EQ(view.entries, (std::vector<std::string>{"ttyS0", "ttyUSB1"}));
    EXPECT_EQ(view.selected, 0);
    // With no ports nothing may be selected: this view records whatever index it is given, so
    // selecting entry 0 of an empty box would show as 0 instead of -1.
    discovery::listSerialPorts(view, {});
    EXPECT_TRUE(view.entries.empty());
    EXPECT_EQ(view.selected, -1);
}
