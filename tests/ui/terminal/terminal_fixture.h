// The terminal window's tests share this fixture: the real window, offscreen (on Windows
// under Wine), opened from the main window's connect buttons, against a TCP peer on
// loopback and a device on a pseudo-terminal (a port pair under Wine). The tests run in a
// network namespace of their own (see CMakeLists). Each file tests one part of the window
// through it: the connection, the receive pane, sending, the file send, the save and log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <fstream>
#include <random>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "discovery/scripted_network.h"
#include "framework/message_box.h"
#include "framework/testing.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "echo_peer.h"
#include "link_fixtures.h"
#ifndef _WIN32
#include "port_lines.h"
#endif
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/scoped_hooks.h"
#include "ui/main_dialog.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/macros.h"
#include "ui/terminal/terminal_dialog.h"
#include "ui/text.h"
// last: the system's headers that it brings change names the program's headers use
#include "bench/resident_memory.h"

namespace terminal_tests {

using framework::CDialog;
using framework::EditBox;
using framework::testing::click;
using framework::testing::Key;
using framework::testing::pressKey;
using framework::testing::typeText;
using framework::testing::when;
using framework::testing::whenShown;
using testing_support::CapturedMessages;
using testing_support::EchoPeer;
using testing_support::LoopbackPeer;
using testing_support::PtyDevice;
using testing_support::reply;
using testing_support::ScopedHook;
using testing_support::ScriptedNetwork;

inline terminalDialog& terminal(CDialog& t) { return static_cast<terminalDialog&>(t); }

// Steps run one after another on the user-interface thread, each once its condition holds.
struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
};
inline void runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t i = 0) {
    if (i >= steps->size()) return;
    when((*steps)[i].ready, [steps, i] {
        (*steps)[i].act();
        runSteps(steps, i + 1);
    });
}
inline void runSteps(std::vector<Step> steps) { runSteps(std::make_shared<std::vector<Step>>(std::move(steps))); }
// What the receive view shows of the whole history, rows as lines.
inline std::u16string received(CDialog& t) { return terminal(t).receiveText(); }
inline std::u16string toSend(CDialog& t) { return EditBox(t, res::IDC_SEND_BOX).text(); }
// The user sends `text` from the send box `times` times, then presses 切断.
inline void sendThenDisconnect(CDialog& t, std::u16string_view text, int times) {
    for (int i = 0; i < times; ++i) {
        EditBox(t, res::IDC_SEND_BOX).setText(text);
        click(t, res::IDC_SEND);
    }
    click(t, res::IDC_DISCONNECT);
}

class TerminalWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::bringLoopbackUp()); }
    void SetUp() override {
        net.table = {{{127, 0, 0, 1}, true, "lo"}};
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
    }

    // Opens a terminal window straight on the target of `connectButton` (the device on
    // loopback for IDC_CONNECT_TCP, the first serial port with the fixture's line for
    // IDC_CONNECT_SERIAL), as the main window makes it, and hands it to `inTerminal` once
    // it has connected. Returns after the window has ended.
    void runTerminal(int connectButton, std::function<void(CDialog&)> inTerminal) {
        const bool tcp = connectButton == res::IDC_CONNECT_TCP;
        // The port and the folder the main window would take, as the test set them.
        const ui::LinkTarget target =
            tcp ? ui::LinkTarget{ui::TcpTarget{u"127.0.0.1", CVXNL48Dlg::tcpPort}}
                : ui::LinkTarget{ui::SerialTarget{CVXNL48Dlg::serialPortNames().at(0), CVXNL48Dlg::serialDeviceDir,
                                                  &line, &lineThatWorked}};
        TerminalWatches watches;
        handOverOnceConnected(watches, inTerminal);
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        runTerminalWindow(nullptr, tcp ? 0 : 1, target);
    }

    // The whole way a user goes: opens the main window, confirms the prompt, selects the
    // first row, presses the connect button, and hands the terminal window to
    // `inTerminal`. Returns after the main window has ended.
    // `beforeConnect`, when given, acts in the main window first and then calls `connect`.
    void runTerminalFromMainWindow(int connectButton, std::function<void(CDialog&)> inTerminal,
                                   std::function<void(CVXNL48Dlg&, std::function<void()> connect)> beforeConnect = {}) {
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
        CVXNL48Dlg dlg;
        whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDOK); });
        bool sequenceDone = false;
        TerminalWatches watches;
        when([&] { return dlg.IsWindowVisible() && !dlg.searchRunning() && dlg.deviceList().count() > 0; },
             [&] {
                 sequenceDone = true;
                 dlg.deviceList().setSelected(0, true);
                 auto connect = [&] {
                     handOverOnceConnected(watches, inTerminal);
                     click(dlg, connectButton);  // returns when the terminal has ended
                     dlg.EndDialog(framework::IDCANCEL);
                 };
                 if (beforeConnect)
                     beforeConnect(dlg, connect);
                 else
                     connect();
             });
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        dlg.DoModal();
        EXPECT_TRUE(sequenceDone);
    }

    // The watches of a terminal to come; a terminal that never showed leaves them behind,
    // and they end here.
    struct TerminalWatches {
        framework::testing::Watch shown, connected;
        ~TerminalWatches() {
            shown.cancel();
            connected.cancel();
        }
    };
    // Hands the next terminal window to `inTerminal` once it shows and has connected (a TCP
    // window connects on a thread: the test goes on once it has).
    void handOverOnceConnected(TerminalWatches& watches, const std::function<void(CDialog&)>& inTerminal) {
        watches.shown = whenShown(res::IDD_TERMINAL, [this, &watches, &inTerminal](CDialog& t) {
            terminalShown = true;
            watches.connected = when([this, &t] { return terminalEnded || !terminal(t).connecting(); },
                                     [this, &t, &inTerminal] {
                                         if (!terminalEnded) inTerminal(t);
                                     });
        });
    }
    // A terminal on `target`, as the main window runs it, and whether its link was still
    // open once it had ended.
    void runTerminalWindow(CDialog* parent, int mode, const ui::LinkTarget& target) {
        terminalEnded = false;
        terminalDialog terminal(parent, target);
        terminal.linkMode = mode;
        terminal.DoModal();
        terminalEnded = true;
        linkOpenAfterEnd = terminal.linkOpen();
    }

    // The titles of the windows to the device on loopback and to the port.
    static std::u16string tcpTitle() { return ui::text(res::IDS_TITLE_TCP) + u" 127.0.0.1"; }
    std::u16string serialTitle() const {
        return ui::text(res::IDS_TITLE_SERIAL) + u" " + platform::utf8ToUtf16(device.portName());
    }

    ScriptedNetwork net;
    PtyDevice device;
    // The line a terminal opened straight on the port uses, as the main window keeps it.
    platform::SerialSettings line, lineThatWorked;
    std::vector<int> messages;
    bool terminalShown = false;
    bool linkOpenAfterEnd = true;
    bool terminalEnded = false;  // the terminal's modal run has returned
    // The windows' hooks, for this test's time.
    ScopedHook<discovery::SearchNetwork*> networkHook{CVXNL48Dlg::searchNetwork, &net};
    ScopedHook<std::function<std::vector<std::string>()>> portsHook{
        CVXNL48Dlg::serialPortNames, [this] { return std::vector<std::string>{device.portName()}; }};
    // The port shows with a name of its own, and opens by its name.
    ScopedHook<std::function<std::map<std::string, std::string>()>> descriptionsHook{
        CVXNL48Dlg::serialPortDescriptions, [this] {
            return std::map<std::string, std::string>{{device.portName(), "Test Adapter"}};
        }};
    ScopedHook<std::string> deviceDirHook{CVXNL48Dlg::serialDeviceDir, device.directory()};
    // The terminal as the main window runs it, and whether its link was still open once
    // it had ended.
    ScopedHook<std::function<void(CVXNL48Dlg&, int, const ui::LinkTarget&)>> terminalHook{
        CVXNL48Dlg::runTerminal, [this](CVXNL48Dlg& window, int mode, const ui::LinkTarget& target) {
            runTerminalWindow(&window, mode, target);
        }};
    CapturedMessages captured{messages};
    // The save dialog's answer.
    std::u16string chosenPath;
    int chosenType = 0;
    ScopedHook<decltype(ui::SaveAndLog::chooseFile)> fileHook{
        ui::SaveAndLog::chooseFile, [this](CDialog&, int, const std::vector<framework::FileType>&, int& type) {
            type = chosenType;
            return chosenPath;
        }};
};

// A file in the system's folder for temporary files, removed when the test ends.
class TempFile {
  public:
    explicit TempFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(std::random_device()()))) {}
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::u16string path() const { return path_.u16string(); }
    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    // A file of `size` zero bytes that takes no room on the disk.
    void makeSparse(std::uintmax_t size) const {
        std::ofstream(path_, std::ios::binary).close();
        std::filesystem::resize_file(path_, size);
    }
    std::string read() const { return readPath(path_); }
    static std::string readPath(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path path_;
};

// Bytes of every value but CR and LF: a stream with zero bytes and no line breaks.
inline std::string binaryWithoutLineBreaks(std::size_t size) {
    std::mt19937 random(11);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() % 256);
        if (c == '\r' || c == '\n') c = '\0';
    }
    return out;
}

inline std::string historyBytes(CDialog& t) {
    const auto& h = terminal(t).receivedHistory();
    return h.bytes(0, h.size());
}

inline std::size_t lineCount(const std::u16string& text) {
    std::size_t lines = 1;
    for (std::size_t p = 0; (p = text.find(u"\r\n", p)) != std::u16string::npos; p += 2) ++lines;
    return lines;
}

// The time a stamp "[YYYY-MM-DD hh:mm:ss.mmm] " shows, in milliseconds since 1970.
inline std::int64_t stampTime(const std::string& stamp) {
    std::tm t{};
    int ms = 0;
    if (std::sscanf(stamp.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec, &ms) != 7)
        return -1;
    t.tm_year -= 1900, t.tm_mon -= 1, t.tm_isdst = -1;
    return std::int64_t(std::mktime(&t)) * 1000 + ms;
}

inline std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

#if defined(_WIN32)
inline constexpr std::size_t kFloodBytes = 10 << 20;  // Wine's loopback is slower
#elif defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kFloodBytes = 4 << 20;  // so is the thread sanitizer's
#else
inline constexpr std::size_t kFloodBytes = 50 << 20;
#endif

// A folder of the test's own, removed with everything in it when the test ends.
class TempDir {
  public:
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(std::random_device()()))) {
        std::filesystem::create_directory(path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::filesystem::path path;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace terminal_tests
