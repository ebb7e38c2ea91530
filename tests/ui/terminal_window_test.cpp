// The real terminal window, offscreen, opened from the main window's connect buttons,
// against a TCP peer on loopback and a device on a pseudo-terminal. Runs in a network
// namespace of its own (see CMakeLists).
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
#include "scoped_hooks.h"
#include "ui/main_dialog.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/terminal_dialog.h"
#include "ui/text.h"
// last: the system's headers that it brings change names the program's headers use
#include "bench/resident_memory.h"

using framework::CDialog;
using framework::EditBox;
using framework::testing::click;
using framework::testing::Key;
using framework::testing::pressKey;
using framework::testing::typeText;
using framework::testing::when;
using framework::testing::whenShown;
using testing_support::EchoPeer;
using testing_support::LoopbackPeer;
using testing_support::PtyDevice;
using testing_support::reply;
using testing_support::CapturedMessages;
using testing_support::ScopedHook;
using testing_support::ScriptedNetwork;

namespace {

// Drives the real main and terminal windows through whole sessions and checks the texts shown, the
// bytes at the device, the files written and the messages given. A test hands runTerminal a
// callback, which runs on the user-interface thread inside the nested modal loops and chains its
// later steps with when, so that the loops keep turning between them. Threads play the device
// meanwhile; what they collect is read after a join, under a mutex or through an atomic. The
// fixture's hooks replace the search, the port list, the messages and the save dialog, and pass
// their results through its members.
std::u16string received(CDialog& t) { return EditBox(t, res::IDC_RECEIVE_BOX).text(); }
std::u16string toSend(CDialog& t) { return EditBox(t, res::IDC_SEND_BOX).text(); }
// The cast is unchecked. It holds for the dialog that whenShown reports under IDD_TERMINAL, since
// terminalHook creates that one as a terminalDialog; with another dialog it would be undefined
// behaviour.
terminalDialog& terminal(CDialog& t) { return static_cast<terminalDialog&>(t); }

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// net, device, messages, chosenPath and chosenType stand before the hooks that point at them or
// read them, so a hook is gone before the object it uses.
class TerminalWindow : public ::testing::Test {
  protected:
    // The loopback interface of a fresh network namespace starts down, so it is brought up once
    // for the suite, before a peer listens or the program connects.
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::bringLoopbackUp()); }
    void SetUp() override {
        net.table = {{{127, 0, 0, 1}, true, "lo"}};
        // The scripted search finds one device, at the address where the TCP peers listen. That
        // gives the main window the row which runTerminal waits for and selects.
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
    }

    // Opens the main window, confirms the prompt, selects the first row, presses the
    // connect button, and hands the terminal window to `inTerminal`. Returns after the
    // main window has ended.
    // `beforeConnect`, when given, acts in the main window first and then calls `connect`.
    void runTerminal(int connectButton, std::function<void(CDialog&)> inTerminal,
                     std::function<void(CVXNL48Dlg&, std::function<void()> connect)> beforeConnect = {}) {
        // Set on each call, because several tests run more than one session and each new main
        // window searches afresh.
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
        CVXNL48Dlg dlg;
        // Registered before DoModal, which does not return until the window has ended; the prompt
        // has to be answered from inside the loop.
        whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDOK); });
        // Shows that the main window came as far as a finished search with a row. Without it, a
        // test that expects no messages and no terminal could pass although nothing was tried.
        bool sequenceDone = false;
        // Declared out here although connect sets it, so that it can be cancelled once DoModal has
        // returned: its callback refers to locals of this call.
        framework::testing::Watch terminalWatch;
        when(
            [&] {
                return dlg.IsWindowVisible() && !dlg.searchRunning() &&
                       dlg.deviceList().count() > 0;
            },
            [&] {
                sequenceDone = true;
                dlg.deviceList().setSelected(0, true);
                // The watch is set before the click, because the click stays in the terminal's own
                // modal loop and inTerminal runs inside that loop. If the link cannot open, the
                // click returns without the watch having fired. beforeConnect may keep its copy of
                // connect and call it from a later step, as the serial line test does, since
                // connect refers to locals of runTerminal that live until DoModal has returned.
                auto connect = [&] {
                    terminalWatch = whenShown(res::IDD_TERMINAL, [&](CDialog& t) {
                        terminalShown = true;
                        inTerminal(t);
                    });
                    click(dlg, connectButton);  // returns when the terminal has ended
                    dlg.EndDialog(framework::IDCANCEL);
                };
                if (beforeConnect)
                    beforeConnect(dlg, connect);
                else
                    connect();
            });
        // Must exist before DoModal. A step whose condition does not come true would otherwise
        // leave the modal loops running without end; the watchdog turns that into a failure.
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        dlg.DoModal();
        terminalWatch.cancel();  // a terminal that never showed leaves its watch behind
        EXPECT_TRUE(sequenceDone);
    }

    ScriptedNetwork net;
    PtyDevice device;
    std::vector<int> messages;
    // runTerminal sets this and does not clear it, so a test that checks it after each of several
    // sessions has to clear it itself.
    bool terminalShown = false;
    // Starts as true, so that a check for a closed link also fails when the terminal did not run
    // at all.
    bool linkOpenAfterEnd = true;
    // The windows' hooks, for this test's time.
    ScopedHook<discovery::SearchNetwork*> networkHook{CVXNL48Dlg::searchNetwork, &net};
    ScopedHook<std::function<std::vector<std::string>()>> portsHook{
        CVXNL48Dlg::serialPortNames, [this] { return std::vector<std::string>{device.portName()}; }};
    // The port shows with a name of its own, and opens by its name.
    ScopedHook<std::function<std::map<std::string, std::string>()>> descriptionsHook{
        CVXNL48Dlg::serialPortDescriptions,
        [this] { return std::map<std::string, std::string>{{device.portName(), "Test Adapter"}}; }};
    // The port list gives bare names. This names the folder in which the terminal looks them up,
    // here the one that holds the pseudo-terminal.
    ScopedHook<std::string> deviceDirHook{terminalDialog::serialDeviceDir, device.directory()};
    // The terminal as the main window runs it, and whether its link was still open once
    // it had ended.
    ScopedHook<std::function<void(CVXNL48Dlg&, int)>> terminalHook{
        CVXNL48Dlg::runTerminal, [this](CVXNL48Dlg& window, int mode) {
            // DoModal returns once the window has ended, and the link is asked about while the
            // object still exists. Asked any later, the destructor would have run, and a link that
            // the window left open could no longer be seen.
            terminalDialog terminal(&window);
            terminal.linkMode = mode;
            terminal.DoModal();
            linkOpenAfterEnd = terminal.linkOpen();
        }};
    // Messages land in the vector as string ids in the order they were given, so a test can
    // compare the whole sequence, including that nothing was said.
    CapturedMessages captured{messages};
    // The save dialog's answer.
    std::u16string chosenPath;
    int chosenType = 0;
    // The lambda reads chosenPath and chosenType when it is called, so a test switches files by
    // assigning them just before a save or log command. type is passed back by reference: 0 asks
    // for the bytes as received, 1 for the text as the view shows it.
    ScopedHook<decltype(ui::SaveAndLog::chooseFile)> fileHook{
        ui::SaveAndLog::chooseFile,
        [this](CDialog&, int, const std::vector<framework::FileType>&, int& type) {
            type = chosenType;
            return chosenPath;
        }};
};

// A file in the system's folder for temporary files, removed when the test ends.
class TempFile {
  public:
    // Just makes up a name; the file comes into being when write, makeSparse or the program
    // creates it. The random suffix keeps parallel runs apart. A temporary TempFile whose path is
    // taken at once therefore names a place where nothing exists, which the tests of failing files
    // use for a missing folder.
    explicit TempFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(std::random_device()()))) {}
    ~TempFile() {
        // With an error_code, remove does not throw. An exception leaving a destructor would end
        // the whole test program, and a file that was not created or is already gone is no reason
        // for that.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::u16string path() const { return path_.u16string(); }
    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    // A file of `size` zero bytes that takes no room on the disk.
    void makeSparse(std::uintmax_t size) const {
        // resize_file needs a file that exists, so an empty one is created first, or an old one
        // emptied. Growing it then adds zero bytes without writing them.
        std::ofstream(path_, std::ios::binary).close();
        std::filesystem::resize_file(path_, size);
    }
    std::string read() const { return readPath(path_); }
    static std::string readPath(const std::filesystem::path& path) {
        // A file that cannot be opened reads as an empty string, just like an empty file, so a
        // check should compare contents that are not empty. Binary mode keeps CR LF pairs as they
        // are on Windows.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path path_;
};

// Bytes of every value but CR and LF: a stream with zero bytes and no line breaks.
std::string binaryWithoutLineBreaks(std::size_t size) {
    // The fixed seed makes the bytes the same in each run, and a shorter result is the start of a
    // longer one. CR and LF turn into zero, so zero comes up about three times as often as another
    // value.
    std::mt19937 random(11);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() % 256);
        if (c == '\r' || c == '\n') c = '\0';
    }
    return out;
}

// Takes the bytes from the history and not from the box, because the box is bounded and shows
// text, while the history holds the stream as it came.
std::string historyBytes(CDialog& t) {
    const auto& h = terminal(t).receivedHistory();
    return h.bytes(0, h.size());
}

std::size_t lineCount(const std::u16string& text) {
    // Counting starts at 1, so a text without a break is one line, and "a\r\nb\r\n" gives 3, the
    // last of them empty. The search goes on 2 characters after each match, past the pair it has
    // counted.
    std::size_t lines = 1;
    for (std::size_t p = 0; (p = text.find(u"\r\n", p)) != std::u16string::npos; p += 2) ++lines;
    return lines;
}

// The time a stamp "[YYYY-MM-DD hh:mm:ss.mmm] " shows, in milliseconds since 1970.
std::int64_t stampTime(const std::string& stamp) {
    std::tm t{};
    int ms = 0;
    if (std::sscanf(stamp.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &ms) != 7)
        return -1;
    // tm counts years from 1900 and months from 0: the year 2000 becomes 100 and month 3 becomes
    // 2. With tm_isdst at -1, mktime works out itself whether summer time applies; a 0 would put
    // summer stamps an hour off. mktime reads the fields as local time, so the result can be
    // compared with nowMs when the stamp shows local time.
    t.tm_year -= 1900, t.tm_mon -= 1, t.tm_isdst = -1;
    // The conversion to 64 bits comes before the multiplication, so the milliseconds cannot
    // overflow a narrower time type. The fraction was read as a whole number: ".045" gives 45,
    // which is right because the stamp always has three digits there.
    return std::int64_t(std::mktime(&t)) * 1000 + ms;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

#if defined(_WIN32)
constexpr std::size_t kFloodBytes = 10 << 20;  // Wine's loopback is slower
#elif defined(__SANITIZE_THREAD__)
constexpr std::size_t kFloodBytes = 4 << 20;  // so is the thread sanitizer's
#else
// 50 << 20 is 52,428,800 bytes, far more than the receive box may hold. The tests of the flood, of
// saving over a file and of one file for two uses send this much; the log test sends a quarter of
// it.
constexpr std::size_t kFloodBytes = 50 << 20;
#endif

}  // namespace

TEST_F(TerminalWindow, TcpTypedTextReachesTheDeviceAndTheReplyShows) {
    EchoPeer peer;
    // The peer has to listen before the window connects, or the connection fails and no terminal
    // shows.
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP));
        EXPECT_FALSE(EditBox(t, res::IDC_SEND_BOX).inputMethodEnabled());
        click(t, res::IDC_SEND);  // an empty send box sends nothing
        typeText(t, res::IDC_SEND_BOX, u"abc\nde");
        // Typed keys may reach the box later than this call, so the click waits for the text. The
        // Enter key shows as CR LF in the box, hence "abc\r\nde" for a typed "abc\nde".
        when([&t] { return toSend(t) == u"abc\r\nde"; },
             [&] {
                 click(t, res::IDC_SEND);
                 EXPECT_TRUE(toSend(t).empty());
             });
        when([&t] { return received(t) == u"abc\r\nde"; },
             [&t, &peer] {
                 EXPECT_EQ(terminal(t).receiveText(), u"abc\r\nde");
                 // 7 is the length of the text: three letters, CR and LF, two letters. The caret
                 // counts the break as two characters.
                 EXPECT_EQ(EditBox(t, res::IDC_RECEIVE_BOX).caret(), 7);  // the caret at the end
                 click(t, res::IDC_CLEAR_RECEIVED);
                 EXPECT_TRUE(received(t).empty());
                 peer.peer.send("x");  // the next chunk starts a new text
                 when([&t] { return !received(t).empty(); },
                      [&t] {
                          EXPECT_EQ(received(t), u"x");
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
    peer.finish();
    // finish comes first because the peer's own thread collects these bytes. The exact match also
    // shows that the click on the empty box sent nothing: a lone line break or an extra byte would
    // stand in front.
    EXPECT_EQ(peer.received, "abc\r\nde");
    EXPECT_FALSE(linkOpenAfterEnd);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TerminalWindow, SerialTypedTextReachesTheDeviceAndTheReplyShows) {
    std::atomic<bool> stop{false};
    std::string atDevice;
    std::thread echo([&] {
        // Each read waits at most about 50 ms, so the loop notices stop soon after the window has
        // ended. This thread alone touches atDevice until the join, which is why the string needs
        // no lock.
        while (!stop) {
            const std::string got = device.readFor(50);
            atDevice += got;
            if (!got.empty()) device.write(got);
        }
    });
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_SERIAL));
        typeText(t, res::IDC_SEND_BOX, u"hi");
        when([&t] { return toSend(t) == u"hi"; }, [&t] { click(t, res::IDC_SEND); });
        when([&t] { return received(t) == u"hi"; }, [&t] { click(t, res::IDC_DISCONNECT); });
    });
    stop = true;
    echo.join();
    EXPECT_EQ(atDevice, "hi");
    EXPECT_FALSE(linkOpenAfterEnd);
}

TEST_F(TerminalWindow, LinksThatCannotOpenShowTheirMessageAndNoWindow) {
    runTerminal(res::IDC_CONNECT_TCP, [](CDialog&) {});  // nobody listens on port 5000
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(messages, std::vector<int>{res::IDS_CANNOT_START_CONNECTION});

    messages.clear();
    // Assigned straight over the value that portsHook set; portsHook puts the earlier one back
    // when the fixture goes. The main window asks for the names through this hook, so it has to
    // change before the next runTerminal.
    CVXNL48Dlg::serialPortNames = [] { return std::vector<std::string>{"no-such-port"}; };
    runTerminal(res::IDC_CONNECT_SERIAL, [](CDialog&) {});
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(messages, std::vector<int>{res::IDS_COM_OPEN_FAILED});
}

TEST_F(TerminalWindow, DeviceClosingLeavesTheWindowOpenAndLaterSendsShow157) {
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // Set from inside the terminal's callback, when the connection is known to be up. Set
        // earlier, the peer could close before the window had opened, and the test would look at
        // something else.
        peer.closeNow = true;
        when([&t] { return !terminal(t).linkOpen(); },
             [&t] {
                 EditBox(t, res::IDC_SEND_BOX).setText(u"late");
                 click(t, res::IDC_SEND);
                 // The box is emptied although the link is gone: the text counts as handed over,
                 // and the failure is told by the message checked below.
                 EXPECT_TRUE(toSend(t).empty());
                 pressKey(t, 0, Key::Escape);
             });
    });
    EXPECT_EQ(messages, std::vector<int>{res::IDS_SEND_FAILED});
}

TEST_F(TerminalWindow, EnterInTheReceiveBoxAndEscapeEndTheWindowAndCloseTheLink) {
    for (Key key : {Key::Return, Key::Escape}) {
        // Cleared for each key, or the first session would make the check of the second pass. The
        // peer is built anew as well, because each session makes a connection of its own.
        terminalShown = false;
        EchoPeer peer;
        peer.start();
        runTerminal(res::IDC_CONNECT_TCP,
                    [key](CDialog& t) { pressKey(t, res::IDC_RECEIVE_BOX, key); });
        EXPECT_TRUE(terminalShown);
        EXPECT_FALSE(linkOpenAfterEnd) << int(key);
    }
}

TEST_F(TerminalWindow, ClosingInTheMiddleOfAStreamEndsPromptlyAndClosesTheLink) {
    LoopbackPeer peer(links::kTcpPort);
    std::atomic<bool> streaming{true};
    std::thread sender([&] {
        // Stops when send fails, as it does once the window has closed the connection, or when
        // streaming turns false. If no connection came there is nothing to stream.
        if (!peer.accept()) return;
        const std::string block(65536, 'z');
        while (streaming && peer.send(block)) {
        }
    });
    std::chrono::steady_clock::time_point closedAt;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // 100,000 bytes are more than one block of 65,536, so the second block has begun to arrive
        // and the window closes in the middle of the stream.
        when([&t] { return terminal(t).receivedHistory().size() > 100000; },
             [&] {
                 closedAt = std::chrono::steady_clock::now();
                 pressKey(t, 0, Key::Escape);
             });
    });
    // Measured after runTerminal, so it covers the end of both windows. closedAt keeps the clock's
    // zero if the callback did not run, and the difference is then far above a second.
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(1));
    EXPECT_FALSE(linkOpenAfterEnd);
    streaming = false;
    sender.join();
}

TEST_F(TerminalWindow, ALargePasteToAnEchoingDeviceComesBackWholeWhileTheWindowAnswers) {
    EchoPeer peer(8192);  // small buffers: the stream backs up at once
    peer.start();
    std::string paste;
    // A line is 54 bytes: 8 for the number, a space, 43 of text and CR LF. 77,673 lines make
    // 4,194,342 bytes, the first total not below 4 MiB. The running number makes each line
    // different, so a piece lost, doubled or out of order cannot go unseen.
    for (int i = 0; paste.size() < (4u << 20); ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%8d the quick brown fox jumps over the lazy dog\r\n", i);
        paste += line;
    }
    int ticksDuringTransfer = 0;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        EditBox(t, res::IDC_SEND_BOX).setText(platform::utf8ToUtf16(paste));
        click(t, res::IDC_SEND);  // returns before the device has taken the text
        EXPECT_TRUE(toSend(t).empty());
        // The ticks come from the user-interface loop. They count up just while that loop turns,
        // so a window that blocked until the transfer was over would leave them at 0.
        auto ticker = framework::testing::every(10, [&] { ++ticksDuringTransfer; });
        when([&t, &paste] { return terminal(t).receivedHistory().size() >= paste.size(); },
             [&t, &paste, ticker]() mutable {
                 ticker.cancel();
                 const auto& h = terminal(t).receivedHistory();
                 // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings of 4
                 // MiB if they differed. The other tests with large contents do the same.
                 EXPECT_TRUE(h.bytes(0, h.size()) == paste) << "the history holds what came back";
                 click(t, res::IDC_DISCONNECT);
             });
    });
    EXPECT_GT(ticksDuringTransfer, 0) << "the window did not answer during the transfer";
    EXPECT_TRUE(messages.empty());
    peer.finish();
    EXPECT_EQ(peer.received, paste);
}

TEST_F(TerminalWindow, DisconnectEndsTheWindowAtOnceWhileADeviceNeverReads) {
    LoopbackPeer peer(links::kTcpPort, 8192);
    std::thread acceptor([&] { peer.accept(); });
    std::chrono::steady_clock::time_point pressedAt;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // The peer accepts and then leaves the bytes alone. 4 MiB are far beyond its small
        // buffers, so most of the text is still waiting on the program's side when the button is
        // pressed.
        EditBox(t, res::IDC_SEND_BOX).setText(std::u16string(4 << 20, u'n'));
        click(t, res::IDC_SEND);
        const auto start = std::chrono::steady_clock::now();
        // The 200 ms let the send fill the connection's buffers, so that the disconnect meets a
        // write that cannot go on.
        when([start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); },
             [&] {
                 pressedAt = std::chrono::steady_clock::now();
                 click(t, res::IDC_DISCONNECT);
             });
    });
    EXPECT_LT(std::chrono::steady_clock::now() - pressedAt, std::chrono::seconds(1));
    EXPECT_FALSE(linkOpenAfterEnd);
    EXPECT_TRUE(messages.empty()) << "a disconnect is no failed send";
    acceptor.join();
}

TEST_F(TerminalWindow, ZeroBytesAreDroppedAndEveryOtherByteShows) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // Joined first, so the peer holds its connection and one thread alone uses it from here
        // on. Sending before the accept had finished would have no connection to send on.
        acceptor.join();
        // The length is given because a string made from the bare literal would end at the first
        // zero. The ten bytes are six letters, three zeros among them, and the zero that ends the
        // literal.
        peer.send(std::string("ab\0cd\0\0ef", 10));
        when([&t] { return received(t) == u"abcdef"; },
             [&] {
                 EditBox(t, res::IDC_RECEIVE_BOX).setCaret(0);  // the user put the caret at the start
                 peer.send(std::string(3, '\0'));  // a chunk that adds nothing
                 // A chunk of zeros changes no text, so the caret is the sign that the window has
                 // handled it: it moves from 0 back to 6, the end of "abcdef".
                 when([&t] { return EditBox(t, res::IDC_RECEIVE_BOX).caret() == 6; },
                      [&t] {
                          EXPECT_EQ(received(t), u"abcdef");
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}

TEST_F(TerminalWindow, ALongLineWithoutBreaksIsShownInPiecesAndKeptWhole) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::string line;
    // Numbers with a space after each, ending with 1221 at exactly 5000 characters. As in the
    // large paste, counting up makes a lost or repeated piece visible.
    for (int i = 0; line.size() < 5000; ++i) line += std::to_string(i) + " ";
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send(line.substr(0, 1000));
        peer.send(line.substr(1000));
        when([&t, &line] { return terminal(t).receivedHistory().size() == line.size(); },
             [&] {
                 const auto& h = terminal(t).receivedHistory();
                 EXPECT_EQ(h.bytes(0, h.size()), line);
                 // The history has the whole line before this step, but the box is filled
                 // separately, so its text is waited for on its own. It may be longer than the
                 // line because of the breaks put in for showing.
                 when([&t, &line] { return received(t).size() >= line.size(); },
                      [&] {
                          std::string shown = platform::utf16ToUtf8(received(t));
                          std::size_t longest = 0, start = 0;
                          for (std::size_t end; (end = shown.find("\r\n", start)) != std::string::npos;
                               start = end + 2)
                              longest = std::max(longest, end - start);
                          // The last piece has no break behind it, so the loop has not measured
                          // it. Without this, a long rest would slip through the check of the
                          // limit.
                          longest = std::max(longest, shown.size() - start);
                          EXPECT_LE(longest, 1024u);
                          // The line itself holds neither CR nor LF, so taking out both removes
                          // just the breaks that the view put in. At 1024 characters a piece, 5000
                          // need at least five pieces.
                          std::erase(shown, '\r');
                          std::erase(shown, '\n');
                          EXPECT_EQ(shown, line);
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}

TEST_F(TerminalWindow, AFloodOfBinaryIsKeptWholeSavedExactlyAndTheBoxKeepsItsBound) {
    const std::string flood = binaryWithoutLineBreaks(kFloodBytes);
    LoopbackPeer peer(links::kTcpPort);
    std::thread sender([&] {
        if (peer.accept()) peer.send(flood);
    });
    TempFile saved("vxnl48-saved");
    chosenPath = saved.path();
    std::size_t mostChars = 0, mostLines = 0;
    int ticks = 0;
    framework::testing::Watch bound;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // Samples the box every 5 ms on the user-interface thread and keeps the largest size and
        // line count. A look at the end alone would miss a box that grew past its bound in the
        // middle of the flood.
        bound = framework::testing::every(5, [&] {
            const std::u16string shown = received(t);
            mostChars = std::max(mostChars, shown.size());
            mostLines = std::max(mostLines, lineCount(shown));
            ++ticks;
        });
        when([&t] { return terminal(t).receivedHistory().size() >= kFloodBytes; },
             [&] {
                 bound.cancel();
                 t.command(terminalDialog::ID_SAVE);
                 // The command returns while the save still runs, so the window can take the next
                 // input. The steps below rely on that: they send text and then wait for the save
                 // and the send together.
                 EXPECT_TRUE(terminal(t).saving());
                 // Sending after a long history still sends exactly.
                 EditBox(t, res::IDC_SEND_BOX).setText(u"after\r\nall");
                 click(t, res::IDC_SEND);
                 when([&t] { return !terminal(t).saving() && terminal(t).sendPending() == 0; },
                      [&t] { click(t, res::IDC_DISCONNECT); });
             });
    });
    bound.cancel();  // also when the window ended otherwise
    sender.join();
    // The sender thread is joined by now, so the peer can be read from here. What was typed
    // arrives alone, with nothing of the received flood in it.
    EXPECT_EQ(peer.readFor(300), "after\r\nall");
    EXPECT_TRUE(saved.read() == flood) << "the saved file holds every byte as it came";
    // Without enough samples the bounds below would say nothing. The lower limit on mostChars
    // guards the same way against a box that stayed empty.
    EXPECT_GT(ticks, 5);
    EXPECT_GT(mostChars, 0u);
    EXPECT_LE(mostChars, terminalDialog::kBoxChars);
    EXPECT_LE(mostLines, terminalDialog::kBoxLines);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TerminalWindow, TheReceiveBoxMenuOpensByMouseAndKeyboardAndSwitchesTheView) {
    EchoPeer peer;
    peer.start();
    std::vector<std::u16string> texts;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, false);
        when([] { return !framework::testing::openMenuItems().empty(); },
             [&] {
                 // The texts are copied while the menu is open, since the choice that follows
                 // closes it. They are compared after the session.
                 for (const auto& item : framework::testing::openMenuItems()) texts.push_back(item.text);
                 framework::testing::chooseFromOpenMenu(terminalDialog::ID_VIEW_HEX);
                 when([&t] { return terminal(t).view().kind == ui::ReceiveViewKind::Hex; },
                      [&] {
                          framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, true);
                          when([] { return !framework::testing::openMenuItems().empty(); },
                               [&] {
                                   const auto items = framework::testing::openMenuItems();
                                   EXPECT_TRUE(items[1].checked) << "hex is the view";
                                   framework::testing::chooseFromOpenMenu(0);  // closed, no choice
                                   // The menu has to be gone before the click. The choice is
                                   // carried out by the loop, so the closed menu is waited for and
                                   // not taken for granted.
                                   when([] { return framework::testing::openMenuItems().empty(); },
                                        [&t] { click(t, res::IDC_DISCONNECT); });
                               });
                      });
             });
    });
    // The exact order of the top level on a TCP link. The list ends at the automatic reconnection;
    // on a serial link the line settings follow as the last item, which the serial line test
    // checks.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"テキスト表示", u"16進ダンプ表示", u"時刻を表示", u"文字コード",
                                                   u"", u"コピー", u"すべて選択", u"", u"受信データを保存…",
                                                   u"ログ記録…", u"", u"再接続", u"自動再接続"}));
    peer.finish();
}

TEST_F(TerminalWindow, TheWindowGrowsWithTheReceiveBoxAndNeverShrinksBelowItsTemplate) {
    EchoPeer peer;
    peer.start();
    using Rect = CDialog::Rect;
    namespace drive = framework::testing;
    const int ids[] = {res::IDC_RECEIVE_BOX, res::IDC_SEND_BOX, res::IDC_SEND, res::IDC_CLEAR_RECEIVED,
                       res::IDC_DISCONNECT, res::IDC_SEND_LABEL, res::IDC_RECEIVE_LABEL};
    std::map<int, Rect> before;
    Rect client{};
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        client = drive::clientRect(t);
        // Taken before the first resize, while the window has the size of its template. The checks
        // of growing and of shrinking back are both measured against these places.
        for (int id : ids) before[id] = drive::controlRect(t, id);
        drive::resizeWindow(t, client.width + 300, client.height + 200);
        when([&t, &client] { return drive::clientRect(t).width == client.width + 300; },
             [&] {
                 auto now = [&t](int id) { return drive::controlRect(t, id); };
                 const Rect box = before[res::IDC_RECEIVE_BOX], send = before[res::IDC_SEND_BOX];
                 // The receive box takes both the 300 of width and the 200 of height, the send box
                 // the width alone. The buttons move right by 300 and keep their size and height
                 // in the window, and the labels stay, so nothing overlaps as the window grows.
                 EXPECT_EQ(now(res::IDC_RECEIVE_BOX), (Rect{box.x, box.y, box.width + 300, box.height + 200}));
                 EXPECT_EQ(now(res::IDC_SEND_BOX), (Rect{send.x, send.y, send.width + 300, send.height}));
                 for (int button : {res::IDC_SEND, res::IDC_CLEAR_RECEIVED, res::IDC_DISCONNECT}) {
                     const Rect b = before[button];
                     EXPECT_EQ(now(button), (Rect{b.x + 300, b.y, b.width, b.height})) << button;
                 }
                 for (int label : {res::IDC_SEND_LABEL, res::IDC_RECEIVE_LABEL}) EXPECT_EQ(now(label), before[label]);
                 const Rect grown = drive::clientRect(t);
                 for (int id : ids) {  // every control inside the window
                     const Rect r = now(id);
                     EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= grown.width && r.y + r.height <= grown.height) << id;
                 }
                 drive::resizeWindow(t, client.width - 100, client.height - 100);  // smaller than the template
                 // The window is 300 wider than at first when it is asked for 100 less than at
                 // first. Waiting for no more than the first width accepts both outcomes; the
                 // equality below then tells a window held at its template from one that became
                 // too small.
                 when([&t, &client] { return drive::clientRect(t).width <= client.width; },
                      [&] {
                          EXPECT_EQ(drive::clientRect(t).width, client.width);
                          EXPECT_EQ(drive::clientRect(t).height, client.height);
                          for (int id : ids) EXPECT_EQ(drive::controlRect(t, id), before[id]) << id;
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
    peer.finish();
}

// A device that goes away shows in the title and as a marker line; 再接続 (or, when on,
// the window by itself) brings the link back, and the window works again.
TEST_F(TerminalWindow, ADeviceThatGoesAwayShowsAndTheLinkComesBack) {
    const std::u16string lost = ui::text(res::IDS_MARK_LOST), back = ui::text(res::IDS_MARK_RECONNECTED);
    const std::u16string goneTitle = ui::text(res::IDS_TITLE_TCP) + ui::text(res::IDS_TITLE_LOST);
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic reconnection, the device ends the connection" : "再接続 after a reset");
        messages.clear();
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::u16string shownWhenGone, shownWhenBack;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            // With time stamps on, a marker starts a line with "[". That is what the search for
            // "before\r\n[" after the session looks for.
            t.command(terminalDialog::ID_VIEW_TIMES);
            if (automatic) t.command(terminalDialog::ID_AUTO_RECONNECT);
            peer.send("before\r\n");
            when([&t] { return terminal(t).receivedHistory().size() == 8; },
                 [&] {
                     // The accept has to be waiting before the connection drops, because automatic
                     // reconnection may try at once. The earlier thread was joined above;
                     // assigning to a thread that is still joinable would end the program.
                     acceptor = std::thread([&] { peer.accept(); });  // the link's next connection
                     if (automatic)
                         peer.close();
                     else
                         peer.reset();
                     when([&t] { return terminal(t).lost(); },
                          [&] {
                              EXPECT_EQ(t.GetWindowText(), goneTitle);
                              shownWhenGone = received(t);
                              // In the automatic pass nothing is asked for: the window has to come
                              // back by itself, and the same wait below covers both passes.
                              if (!automatic) t.command(terminalDialog::ID_RECONNECT);
                              when([&t] { return !terminal(t).lost(); },
                                   [&] {
                                       acceptor.join();
                                       EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP));
                                       shownWhenBack = received(t);
                                       EditBox(t, res::IDC_SEND_BOX).setText(u"again");
                                       click(t, res::IDC_SEND);
                                       when([&t] { return terminal(t).sendPending() == 0; },
                                            [&t] { click(t, res::IDC_DISCONNECT); });
                                   });
                          });
                 });
        });
        // Still joinable when the steps broke off before the join inside them. A joinable thread
        // that is destroyed ends the whole test program.
        if (acceptor.joinable()) acceptor.join();
        EXPECT_EQ(peer.readFor(300), "again");
        EXPECT_NE(shownWhenGone.find(u"before\r\n["), std::u16string::npos);
        EXPECT_NE(shownWhenGone.find(lost), std::u16string::npos) << "a marker line when the device went";
        EXPECT_NE(shownWhenBack.find(back), std::u16string::npos) << "and when it came back";
        EXPECT_TRUE(messages.empty());
    }
}

#ifndef _WIN32
// A serial port that can be pulled and plugged in again: the name ttyVX0 in a folder of
// the test's own, pointing at a pseudo-terminal; the terminal opens its ports there.
class PluggablePort {
  public:
    // dirHook_ is already in place when this body runs and points the terminal at dir_, so the
    // name ttyVX0 is looked up there. The port list is assigned over the fixture's hook, which
    // restores it at the end of the test.
    explicit PluggablePort(PtyDevice& first) {
        std::filesystem::create_directory(dir_);
        plug(first);
        CVXNL48Dlg::serialPortNames = [] { return std::vector<std::string>{"ttyVX0"}; };
    }
    ~PluggablePort() { std::filesystem::remove_all(dir_); }
    // The device goes first, so that the open link sees it end, and then the name, so that an
    // attempt to open the port again finds nothing until plug makes it anew.
    void pull(PtyDevice& device) {
        device.vanish();
        std::filesystem::remove(dir_ / "ttyVX0");
    }
    // create_symlink throws when the name exists already, so a second plug needs a pull before it.
    void plug(PtyDevice& device) { std::filesystem::create_symlink(device.path(), dir_ / "ttyVX0"); }

  private:
    // Declared before dirHook_, which takes its value from it; members are built in the order of
    // declaration.
    const std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("vxnl48-ports-" + std::to_string(::getpid()));
    ScopedHook<std::string> dirHook_{terminalDialog::serialDeviceDir, dir_.string()};
};

// A serial adapter pulled and plugged in again: the port (here a name in a folder of the
// test's own, pointing at a pseudo-terminal) vanishes and reappears; with automatic
// reconnection on, the window opens it again by itself.
TEST_F(TerminalWindow, ASerialPortThatVanishesIsOpenedAgainWhenItReappears) {
    PluggablePort port(device);
    // A second pseudo-terminal, because the first is gone for good after the pull. The same port
    // name points at it afterwards, as with an adapter that is plugged in again.
    PtyDevice replugged;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_AUTO_RECONNECT);
        port.pull(device);
        when([&t] { return terminal(t).lost(); },
             [&] {
                 EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_SERIAL) + ui::text(res::IDS_TITLE_LOST));
                 port.plug(replugged);
                 when([&t] { return !terminal(t).lost(); },
                      [&] {
                          replugged.write("back on the line");
                          // Searched for and not compared, since the receive box also holds the
                          // marker lines of the loss and the reconnection.
                          when([&t] { return received(t).find(u"back on the line") != std::u16string::npos; },
                               [&t] {
                                   EXPECT_NE(received(t).find(ui::text(res::IDS_MARK_RECONNECTED)), std::u16string::npos);
                                   click(t, res::IDC_DISCONNECT);
                               });
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}
#endif

// The serial line: chosen in the main window's port box menu before connecting (the port
// opens with it), changed from the terminal's menu while connected (it applies at once),
// a speed that is not a number and a framing the port cannot hold (a pseudo-terminal holds
// only 8 data bits) each give their message and leave the line as it was.
TEST_F(TerminalWindow, TheSerialLineIsChosenBeforeConnectingAndChangedWhileConnected) {
    using framework::ComboBox;
    using platform::FlowControl;
    using platform::StopBits;
    std::vector<std::u16string> portMenu, terminalMenu;
    std::vector<std::u16string> shownFirst;
#ifdef _WIN32
    // Wine sets a pseudo-terminal only to the speeds that have a code of their own, and
    // refuses the rest.
    const std::u16string kSpeed = u"57600", kRefusedSpeed = u"250000";
#else
    // 250000 has no speed constant of its own in termios, so the port opens only if the program
    // can set a speed by its number. 31250 is refused from here on, until acceptAllSpeeds.
    const std::u16string kSpeed = u"250000", kRefusedSpeed = u"31250";
    testing_support::refuseSpeed(31250);  // as a driver that cannot make it
#endif
    // The indexes count the entries of each list from 0: 3 is 8 data bits and 2 is 7, stop index 2
    // is two stop bits, flow index 1 is RTS/CTS. The parity is left as the dialog shows it. OK
    // hands the choice to the program.
    auto choose = [](CDialog& d, const std::u16string& speed, int bitsIndex, int stopIndex,
                     int flowIndex) {
        ComboBox(d, res::IDC_SPEED_BOX).setEditText(speed);
        ComboBox(d, res::IDC_DATA_BITS_BOX).setCurrentIndex(bitsIndex);
        ComboBox(d, res::IDC_STOP_BITS_BOX).setCurrentIndex(stopIndex);
        ComboBox(d, res::IDC_FLOW_BOX).setCurrentIndex(flowIndex);
        click(d, framework::IDOK);
    };
    auto beforeConnect = [&](CVXNL48Dlg& main, std::function<void()> connect) {
        framework::testing::openContextMenu(main, res::IDC_PORT_BOX, false);
        when([] { return !framework::testing::openMenuItems().empty(); },
             [&] {
                 for (const auto& item : framework::testing::openMenuItems())
                     portMenu.push_back(item.text);
                 framework::testing::chooseFromOpenMenu(CVXNL48Dlg::ID_LINE_SETTINGS);
             });
        whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) {
            for (int id : {res::IDC_SPEED_BOX, res::IDC_DATA_BITS_BOX, res::IDC_PARITY_BOX,
                           res::IDC_STOP_BITS_BOX, res::IDC_FLOW_BOX})
                shownFirst.push_back(ComboBox(d, id).editText());
            choose(d, kSpeed, 3, 2, 1);  // 8 data bits, 2 stop bits, RTS/CTS
        });
        // The changed speed is the sign that the dialog's choice has arrived, since the default
        // line has 115200 baud. Connecting earlier would open the port with the default, and the
        // test would not see the chosen line.
        when([&main] { return main.serialSettings.baud != 115200; }, connect);
    };
    std::optional<platform::SerialSettings> opened, changed, afterRefusals;
    platform::SerialSettings keptByTheProgram;
    std::vector<int> messagesInDialog;
    runTerminal(
        res::IDC_CONNECT_SERIAL,
        [&](CDialog& t) {
            opened = terminal(t).lineHeld();
#ifndef _WIN32
            // Read from the other end of the pseudo-terminal, so this shows what was really set on
            // the port and not what the program remembers.
            const testing_support::LineSeen seen = testing_support::lineSeenAt(device.master());
            EXPECT_EQ(seen.speed, 250000u) << "any speed";
            EXPECT_TRUE(seen.controlFlags & CSTOPB);
            EXPECT_TRUE(seen.controlFlags & CRTSCTS);
#endif
            framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, true);
            when([] { return !framework::testing::openMenuItems().empty(); },
                 [&] {
                     for (const auto& item : framework::testing::openMenuItems())
                         terminalMenu.push_back(item.text);
                     // Set before the choice, because the dialog runs in a modal loop of its own
                     // and has to be answered from inside it.
                     whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) {
                         EXPECT_EQ(ComboBox(d, res::IDC_SPEED_BOX).editText(), kSpeed)
                             << "the line in use";
                         choose(d, u"9600", 3, 0, 0);
                     });
                     framework::testing::chooseFromOpenMenu(terminalDialog::ID_LINE_SETTINGS);
                     when(
                         [&t] {
                             // lineHeld is an optional, so it is tested before its speed is read.
                             // 9600 shows that the new line holds on the open port.
                             return terminal(t).lineHeld() && terminal(t).lineHeld()->baud == 9600;
                         },
                         [&] {
                             changed = terminal(t).lineHeld();
                             // Not a number: the window says so and stays open for a better one.
                             whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) {
                                 ComboBox(d, res::IDC_SPEED_BOX).setEditText(u"fast");
                                 click(d, framework::IDOK);
                                 // Copied while the dialog is still open. It shows that the
                                 // message came at OK and that the window stayed, not that it
                                 // closed and complained afterwards.
                                 messagesInDialog = messages;
                                 EXPECT_TRUE(d.IsWindowVisible());
                                 click(d, framework::IDCANCEL);
                             });
                             // The command returns when the dialog has closed. That is why each
                             // answer is registered right before its command, and why the next one
                             // may follow directly without a wait.
                             t.command(terminalDialog::ID_LINE_SETTINGS);
                             // 7 data bits, and a speed the port cannot make: the port refuses
                             // each, and keeps 9600 8N1.
                             whenShown(res::IDD_LINE_SETTINGS,
                                       [&](CDialog& d) { choose(d, u"9600", 2, 0, 0); });
                             t.command(terminalDialog::ID_LINE_SETTINGS);
                             whenShown(res::IDD_LINE_SETTINGS,
                                       [&](CDialog& d) { choose(d, kRefusedSpeed, 3, 0, 0); });
                             t.command(terminalDialog::ID_LINE_SETTINGS);
                             afterRefusals = terminal(t).lineHeld();
                             // Taken after both refusals. The main window's settings are used for
                             // the next connection, so a refused line must not stay there either.
                             keptByTheProgram = mainDialog->serialSettings;
                             // Bytes that arrive after the refusals show that the port still
                             // works. The text has to match exactly, so a stray line or marker
                             // would keep the step from coming.
                             device.write("still here");
                             when([&t] { return received(t) == u"still here"; },
                                  [&t] { click(t, res::IDC_DISCONNECT); });
                         });
                 });
        },
        beforeConnect);
    EXPECT_EQ(portMenu, std::vector<std::u16string>{u"回線設定…"});
    EXPECT_EQ(shownFirst, (std::vector<std::u16string>{u"115200", u"8", u"なし", u"1", u"なし"}))
        << "the default line";
    ASSERT_TRUE(opened) << "messages: " << ::testing::PrintToString(messages);
    EXPECT_EQ(opened->baud, platform::parseSpeed(kSpeed));
    EXPECT_EQ(opened->stopBits, StopBits::Two);
    EXPECT_EQ(opened->flow, FlowControl::RtsCts);
    ASSERT_FALSE(terminalMenu.empty());
    EXPECT_EQ(terminalMenu.back(), u"回線設定…");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->stopBits, StopBits::One);
    EXPECT_EQ(changed->flow, FlowControl::None);
    EXPECT_EQ(messagesInDialog, std::vector<int>{res::IDS_BAD_SPEED});
    // One entry for each attempt, in order: the speed that is no number, the 7 data bits, and the
    // speed that the port cannot make.
    EXPECT_EQ(messages,
              (std::vector<int>{res::IDS_BAD_SPEED, res::IDS_LINE_REFUSED, res::IDS_LINE_REFUSED}));
    ASSERT_TRUE(afterRefusals);
    EXPECT_EQ(afterRefusals->baud, 9600u);
    EXPECT_EQ(afterRefusals->dataBits, 8);
    EXPECT_EQ(keptByTheProgram.dataBits, 8) << "a refused line is not kept either";
    EXPECT_EQ(keptByTheProgram.baud, 9600u);
#ifndef _WIN32
    // The refusal does not end with the test by itself, so it is lifted here; a later test may use
    // that speed.
    testing_support::acceptAllSpeeds();
#endif
}

// The local echo: what the send box sends shows in the receive box where it went out,
// marked in the time-stamp and hex views; a raw save holds only what was received, a save
// of the view holds the echo as the view shows it.
TEST_F(TerminalWindow, TheLocalEchoShowsWhatWasSentAndASaveKeepsItOnlyAsSuch) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    TempFile raw("vxnl48-echo-raw"), shown("vxnl48-echo-shown");
    std::u16string inText, inStamps, inHex;
    std::vector<std::u16string> sendMenu;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        framework::testing::openContextMenu(t, res::IDC_SEND_BOX, false);
        when([] { return !framework::testing::openMenuItems().empty(); },
             [&] {
                 for (const auto& item : framework::testing::openMenuItems())
                     sendMenu.push_back(item.text);
                 framework::testing::chooseFromOpenMenu(terminalDialog::ID_LOCAL_ECHO);
                 when([&t] { return terminal(t).view().localEcho; },
                      [&] {
                          peer.send("> ");  // a prompt, with no line break after it
                          when([&t] { return received(t) == u"> "; },
                               [&] {
                                   EditBox(t, res::IDC_SEND_BOX).setText(u"AT\r\n");
                                   click(t, res::IDC_SEND);
                                   // This read holds the user-interface thread, so the bytes have
                                   // to leave without its loop turning. Waiting for them before
                                   // the answer also fixes the order in the history: prompt, echo,
                                   // answer.
                                   EXPECT_EQ(peer.readFor(300), "AT\r\n");
                                   peer.send("OK\r\n");
                                   when([&t] { return received(t) == u"> AT\r\nOK\r\n"; },
                                        [&] {
                                            inText = received(t);
                                            t.command(terminalDialog::ID_VIEW_TIMES);
                                            inStamps = received(t);
                                            chosenPath = shown.path();
                                            chosenType = 1;  // as the view shows it
                                            // The save starts with the time-stamp view, and the
                                            // view changes to hex right after it. The file is
                                            // still expected to hold "送信> AT", so a save has to
                                            // keep the view it began with.
                                            t.command(terminalDialog::ID_SAVE);
                                            t.command(terminalDialog::ID_VIEW_TIMES);
                                            t.command(terminalDialog::ID_VIEW_HEX);
                                            inHex = received(t);
                                            // The first save has to end before the second begins,
                                            // since saving() tells of the window's one save and
                                            // chosenPath is about to change.
                                            when([&t] { return !terminal(t).saving(); },
                                                 [&] {
                                                     chosenPath = raw.path();
                                                     chosenType = 0;  // as received
                                                     t.command(terminalDialog::ID_SAVE);
                                                     when([&t] { return !terminal(t).saving(); },
                                                          [&t] { click(t, res::IDC_DISCONNECT); });
                                                 });
                                        });
                               });
                      });
             });
    });
    EXPECT_NE(std::find(sendMenu.begin(), sendMenu.end(), u"ローカルエコー"), sendMenu.end());
    EXPECT_EQ(inText, u"> AT\r\nOK\r\n");
    const std::string stamps = platform::utf16ToUtf8(inStamps);
    // The prompt has no line break of its own, yet the echo starts a new stamped line after it. A
    // break is put in for showing, so that received and sent bytes do not share a stamp.
    EXPECT_NE(stamps.find("] > \r\n["), std::string::npos) << stamps;
    EXPECT_NE(stamps.find("] 送信> AT\r\n["), std::string::npos) << stamps;
    EXPECT_NE(stamps.find("] OK\r\n"), std::string::npos) << stamps;
    // The offsets count received bytes alone. The prompt takes 0 and 1, the four bytes sent have a
    // mark in place of an offset, and the answer goes on at 2.
    EXPECT_EQ(platform::utf16ToUtf8(inHex),
              "00000000  3E 20                                             > \r\n"
              "送信>     41 54 0D 0A                                       AT..\r\n"
              "00000002  4F 4B 0D 0A                                       OK..");
    EXPECT_EQ(raw.read(), "> OK\r\n") << "what was sent is not in a raw save";
    EXPECT_NE(shown.read().find("送信> AT"), std::string::npos) << shown.read();
    EXPECT_TRUE(messages.empty());
}

#ifdef _WIN32
constexpr std::size_t kFileBytes = 1 << 20;  // Wine's serial pair is slower
// The device side under Wine is a second port, joined to the program's by a relay that
// moves 4 KiB at a time: read at 115200 baud, the pair stops taking bytes for longer than
// a write may wait (500 ms). A device that reads 4 KiB each 100 ms keeps it moving.
constexpr std::size_t kSlowRead = 4096;
// What may still reach the device after a cancel: what the program had put on its line
// and the relay and the second port hold.
constexpr std::size_t kAfterCancel = 96 * 1024;
#else
constexpr std::size_t kAfterCancel = 16 * 1024;  // what the device's own side holds
constexpr std::size_t kFileBytes = 10 << 20;
// At 115200 baud a byte takes ten bits with its start and stop bit, which makes 11,520 bytes a
// second, or 1152 in 100 ms.
constexpr std::size_t kSlowRead = 1152;
#endif

// A file over the serial line: it arrives whole at a device that reads as fast as it can,
// and a smaller one at a device that reads at 115200 baud; one going to that device is
// cancelled within a piece (the port's own buffer dropped too), and the line then carries
// what is typed. What cannot be a file
// to send, and typing while a file goes out, each give their message.
TEST_F(TerminalWindow, AFileGoesOutWholeOverTheSerialLineAndACancelStopsIt) {
    const std::string content = binaryWithoutLineBreaks(kFileBytes);
    // Cut from the middle of the large file, so bytes left over from the start of the large one
    // could not pass for it. 24,576 bytes at 11,520 a second take a little over two seconds.
    const std::string small = content.substr(kFileBytes / 2, 24 * 1024);  // 2 s at 115200 baud
    TempFile file("vxnl48-send"), smallFile("vxnl48-send-small"), missing("vxnl48-missing");
    file.write(content);
    smallFile.write(small);
    std::u16string toChoose = file.path();
    // The lambda holds toChoose by reference, so each later assignment changes what the next send
    // command picks.
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{
        ui::FileSender::chooseFile, [&](CDialog&) { return toChoose; }};
    std::atomic<bool> slow{false}, stop{false};
    std::mutex mutex;
    std::string atDevice;
    std::thread reader([&] {
        while (!stop) {
            // Fast: whatever waits. Slow: 1152 bytes each 100 ms, as 115200 baud brings them.
            const std::string got =
                slow ? device.readSome(kSlowRead, 100) : device.readSome(1 << 16, 50);
            {
                std::lock_guard lock(mutex);
                atDevice += got;
            }
            // The pause comes after the lock is given up. Sleeping with the mutex held would stall
            // atDeviceNow, and with it the user-interface thread.
            if (slow && !got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto atDeviceNow = [&] {
        std::lock_guard lock(mutex);
        return atDevice;
    };
    std::u16string titleWhileSending;
    std::size_t atCancel = 0, pendingAfterCancel = 1;
    bool sendingAfterCancel = true;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_SEND_FILE);
        // The command returns while the file is still going out, so the title can be read in this
        // state. Its text is checked after the session.
        titleWhileSending = t.GetWindowText();
        EXPECT_TRUE(terminal(t).sendingFile());
        EditBox(t, res::IDC_SEND_BOX).setText(u"typed meanwhile");
        click(t, res::IDC_SEND);  // refused while the file goes out; the text stays
        EXPECT_EQ(toSend(t), u"typed meanwhile");
        // Both conditions are needed: the program may be done while the last bytes still wait in
        // the port for the reader.
        when(
            [&] { return !terminal(t).sendingFile() && atDeviceNow().size() >= content.size(); },
            [&] {
                EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_SERIAL));
                {
                    std::lock_guard lock(mutex);
                    EXPECT_TRUE(atDevice == content)
                        << "the file arrived whole (" << atDevice.size() << " bytes)";
                    // Emptied under the lock, so that the next file is compared from its first
                    // byte.
                    atDevice.clear();
                }
                slow = true;
                toChoose = smallFile.path();
                t.command(terminalDialog::ID_SEND_FILE);
                when(
                    [&] { return !terminal(t).sendingFile() && atDeviceNow().size() >= small.size(); },
                    [&] {
                        {
                            std::lock_guard lock(mutex);
                            EXPECT_TRUE(atDevice == small)
                                << "the file arrived whole at 115200 baud (" << atDevice.size()
                                << " bytes)";
                            atDevice.clear();
                        }
                        toChoose = file.path();
                        t.command(terminalDialog::ID_SEND_FILE);
                        // 8 * 1152 is 9216 bytes, somewhat under a second at the slow pace. The
                        // file is well under way then and far from its end.
                        when([&] { return atDeviceNow().size() >= 8 * 1152; },
                             [&] {
                                 t.command(terminalDialog::ID_SEND_FILE);  // cancels
                                 // Counted right after the cancel. What arrives from here up to
                                 // the typed text is what the cancel could not hold back.
                                 atCancel = atDeviceNow().size();
                                 sendingAfterCancel = terminal(t).sendingFile();
                                 pendingAfterCancel = terminal(t).sendPending();
                                 // The file has no CR or LF in it, so "\r\nafter" cannot occur in
                                 // its bytes. Its place at the device is therefore the exact
                                 // number of file bytes that got through.
                                 EditBox(t, res::IDC_SEND_BOX).setText(u"\r\nafter");
                                 click(t, res::IDC_SEND);
                                 when([&] { return atDeviceNow().find("after") != std::string::npos; },
                                      [&] {
                                          // Neither a folder nor a file that is not there can be
                                          // sent.
                                          toChoose = missing.path();
                                          t.command(terminalDialog::ID_SEND_FILE);
                                          toChoose =
                                              std::filesystem::temp_directory_path().u16string();
                                          t.command(terminalDialog::ID_SEND_FILE);
                                          click(t, res::IDC_DISCONNECT);
                                      });
                             });
                    });
            });
    });
    stop = true;
    reader.join();
    // rfind with position 0 looks at the start alone, so a result of 0 means that the title begins
    // with this text. What follows, the progress, is left open.
    EXPECT_EQ(titleWhileSending.rfind(
                  ui::text(res::IDS_TITLE_SERIAL) + ui::text(res::IDS_TITLE_SENDING_FILE), 0),
              0u)
        << platform::utf16ToUtf8(titleWhileSending);
    EXPECT_FALSE(sendingAfterCancel);
    EXPECT_LE(pendingAfterCancel, 1152u) << "at most the piece being written";
    const std::size_t beforeAfter = atDevice.find("\r\nafter");
    ASSERT_NE(beforeAfter, std::string::npos)
        << atDevice.size() << " bytes at the device; messages: " << ::testing::PrintToString(messages);
    // Compares the bytes in front of the typed text with as many from the start of the file. The
    // cancel may cut the file anywhere, but it must not leave a gap in what went out.
    EXPECT_TRUE(atDevice.compare(0, beforeAfter, content, 0, beforeAfter) == 0)
        << "what went out is the file's start";
    std::printf("a cancel at %zu bytes: %zu more reached the device\n", atCancel,
                beforeAfter - atCancel);
    EXPECT_LT(beforeAfter - atCancel, kAfterCancel)
        << "the cancel stopped the file within its pieces";
    // The first message comes from the text typed while the file went out, the other two from the
    // missing file and the folder. The cancel itself says nothing.
    EXPECT_EQ(messages, (std::vector<int>{res::IDS_FILE_SENDING, res::IDS_FILE_OPEN_FAILED,
                                          res::IDS_FILE_OPEN_FAILED}));
}

// A file of 100 MB to a device that reads nothing: the window holds no more of it than the
// link's allowance, the rest stays on the disk, and a cancel leaves nothing queued.
TEST_F(TerminalWindow, ALargeFileToADeviceThatDoesNotReadKeepsTheMemoryBounded) {
    TempFile file("vxnl48-large");
    file.makeSparse(std::uintmax_t{100} << 20);
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{
        ui::FileSender::chooseFile, [&](CDialog&) { return file.path(); }};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::size_t mostPending = 0, pendingAfterCancel = 1;
    long long residentBefore = 0, mostResident = 0;
    std::u16string title;
    framework::testing::Watch sampling;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        // Taken once the window and the connection are up, so that the growth measured later
        // belongs to the file send and not to opening the window.
        residentBefore = bench::residentBytes();
        t.command(terminalDialog::ID_SEND_FILE);
        // The peaks are what counts: a queue that swelled and drained again between two looks at
        // the end would not show. Each sample is taken on the user-interface thread, where
        // sendPending is asked in the other tests too.
        sampling = framework::testing::every(20, [&] {
            mostPending = std::max(mostPending, terminal(t).sendPending());
            mostResident = std::max(mostResident, bench::residentBytes());
        });
        const auto started = std::chrono::steady_clock::now();
        when(
            [started] {
                return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(1500);
            },
            [&] {
                sampling.cancel();
                title = t.GetWindowText();
                t.command(terminalDialog::ID_SEND_FILE);  // cancels
                pendingAfterCancel = terminal(t).sendPending();
                click(t, res::IDC_DISCONNECT);
            });
    });
    // The first read of the device. It yields what the buffers of the connection had taken, which
    // is far less than the file.
    const std::string got = peer.readFor(500);
    // 256 and 64 KiB make 327,680 bytes. A program that read the whole file ahead would show up to
    // 100 MiB here.
    EXPECT_LE(mostPending, std::size_t{(256 + 64) * 1024}) << "the link's allowance and one piece";
    EXPECT_LE(pendingAfterCancel, std::size_t{64 * 1024}) << "at most the piece under way";
    // The title shows how far it got: what the connection's buffers took, a few per cent.
    EXPECT_EQ(
        title.rfind(ui::text(res::IDS_TITLE_TCP) + ui::text(res::IDS_TITLE_SENDING_FILE) + u" ", 0),
        0u)
        << platform::utf16ToUtf8(title);
    EXPECT_EQ(title.back(), u'%');
    EXPECT_LT(got.size(), std::size_t{100} << 20);
    EXPECT_EQ(got.find_first_not_of('\0'), std::string::npos) << "the file's bytes";
    const long long growth = mostResident - residentBefore;
    std::printf(
        "100 MB file to a device that does not read: %zu bytes went out, memory grew by %lld KiB\n",
        got.size(), growth / 1024);
#ifndef _WIN32
    EXPECT_LT(growth, 16LL << 20) << "the file is never held whole";
#endif
    EXPECT_TRUE(messages.empty());
}

TEST_F(TerminalWindow, ShiftJisTextShowsRightBeforeAndAfterTheSwitchAndSendsInIt) {
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67";  // 日本語テキスト
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        // One character split between two chunks.
        peer.send(sjis.substr(0, 7));
        // The pause lets the first part arrive as a chunk of its own. Seven bytes are three
        // characters and the first byte of the fourth, so the split falls inside テ.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.send(sjis.substr(7) + "\r\n");
        when([&t, &sjis] { return terminal(t).receivedHistory().size() == sjis.size() + 2; },
             [&] {
                 // The switch decodes again what came before it, and the box shows the result when
                 // the command returns. No wait is needed before the check.
                 t.command(terminalDialog::ID_ENCODING_SHIFT_JIS);
                 EXPECT_EQ(received(t), u"日本語テキスト\r\n") << "what came before the switch";
                 // Three bytes hold 日 and the first half of 本. After the switch the decoder has to
                 // keep that half until the next chunk brings the rest.
                 peer.send(sjis.substr(0, 3));
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 peer.send(sjis.substr(3, 3));
                 when([&t] { return received(t) == u"日本語テキスト\r\n日本語"; },
                      [&t] {
                          EditBox(t, res::IDC_SEND_BOX).setText(u"日本");
                          click(t, res::IDC_SEND);
                          when([&t] { return terminal(t).sendPending() == 0; },
                               [&t] { click(t, res::IDC_DISCONNECT); });
                      });
             });
    });
    // Two characters of two bytes each, the same four bytes with which the received text begins.
    EXPECT_EQ(peer.readFor(300), sjis.substr(0, 4)) << "sent in Shift_JIS";
}

TEST_F(TerminalWindow, TheSerialLinkSendsInTheChosenEncodingToo) {
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        // Chosen so that the bytes tell the encodings apart: the two characters take six bytes in
        // UTF-8 and four in Shift_JIS.
        t.command(terminalDialog::ID_ENCODING_UTF8);
        EditBox(t, res::IDC_SEND_BOX).setText(u"日本");
        click(t, res::IDC_SEND);
        when([&t] { return terminal(t).sendPending() == 0; }, [&t] { click(t, res::IDC_DISCONNECT); });
    });
    EXPECT_EQ(device.readFor(300), "\xe6\x97\xa5\xe6\x9c\xac");
}

// Each sending option puts exactly the expected bytes on the wire.
TEST_F(TerminalWindow, SendOptionsPutExactlyTheExpectedBytesOnTheWire) {
    struct Case {
        std::vector<int> options;  // menu commands, from the defaults
        std::u16string typed;      // '\n' is the Enter key
        bool click;                // the send button, after typing
        std::string wire;
    };
    // In hex mode the typed text stands for bytes: 48 65 6C is "Hel", and 0D 0A is the line break.
    // One digit that is not hex refuses the whole text, so in "48 6G" not even the 48 goes out.
    const Case cases[] = {
        {{}, u"a\nb", true, "a\r\nb"},
        {{terminalDialog::ID_LINE_CR}, u"a\nb", true, "a\rb"},
        {{terminalDialog::ID_LINE_LF}, u"a\nb", true, "a\nb"},
        {{terminalDialog::ID_HEX_SEND}, u"48 65 6C 0D 0A", true, "Hel\r\n"},
        {{terminalDialog::ID_HEX_SEND}, u"48 6G", true, ""},  // not hex: nothing goes out
        {{terminalDialog::ID_ENTER_SENDS}, u"hi\n", false, "hi\r\n"},
        {{terminalDialog::ID_ENTER_SENDS, terminalDialog::ID_LINE_LF}, u"one\ntwo\n", false, "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        messages.clear();
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::u16string left;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            for (int option : c.options) t.command(option);
            typeText(t, res::IDC_SEND_BOX, c.typed);  // keys arrive later on some toolkits
            std::u16string inTheBox;
            // Works out what the box shows for the typed keys: Enter appears as CR LF whatever
            // line break is chosen for sending. The choice shows on the wire alone.
            for (char16_t ch : c.typed) inTheBox += ch == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, ch);
            const auto typedAt = std::chrono::steady_clock::now();
            // With the button, the full text in the box says that the keys have arrived. With
            // Enter the box is empty both before the keys arrive and after the send, so an empty
            // box counts only after 300 ms.
            when([&t, &c, inTheBox, typedAt] {
                     return c.click ? toSend(t) == inTheBox
                                    : std::chrono::steady_clock::now() - typedAt > std::chrono::milliseconds(300) &&
                                          toSend(t).empty();
                 },
                 [&] {
                     if (c.click) click(t, res::IDC_SEND);
                     left = toSend(t);
                     when([&t] { return terminal(t).sendPending() == 0; }, [&t] { click(t, res::IDC_DISCONNECT); });
                 });
        });
        EXPECT_EQ(peer.readFor(300), c.wire);
        // An empty wire marks the refused case: the message comes and the text stays in the box.
        // In the other cases the box is empty after the send and nothing is said.
        if (c.wire.empty()) {
            EXPECT_EQ(messages, std::vector<int>{res::IDS_NOT_HEX});
            EXPECT_EQ(left, c.typed) << "the text stays to be mended";
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(left.empty());
        }
    }
}

TEST_F(TerminalWindow, HexAndTimeStampViewsShowTheHistoryExactly) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::int64_t firstSent = 0, secondSent = 0;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        firstSent = nowMs();
        peer.send("one\r\n");
        // The two chunks lie 300 ms apart and a stamp may be up to 250 ms late, so the stamp of
        // the first cannot pass for that of the second.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        secondSent = nowMs();
        // Seven bytes, with the length given because the first is zero. With the five of "one\r\n"
        // the history then holds 12.
        peer.send(std::string("\0\x01two\r\n", 7));
        when([&t] { return terminal(t).receivedHistory().size() == 12; },
             [&] {
                 t.command(terminalDialog::ID_VIEW_HEX);
                 EXPECT_EQ(platform::utf16ToUtf8(received(t)), "00000000  6F 6E 65 0D 0A 00 01 74  77 6F 0D 0A              one....two..");
                 t.command(terminalDialog::ID_ENCODING_UTF8);
                 t.command(terminalDialog::ID_VIEW_TIMES);
                 const std::string shown = platform::utf16ToUtf8(received(t));
                 // The search finds the break before the second stamp; adding 2 steps over CR LF
                 // to its "[".
                 const std::size_t second = shown.find("\r\n[") + 2;
                 const std::int64_t one = stampTime(shown), two = stampTime(shown.substr(second));
                 EXPECT_GE(one, firstSent - 1);
                 EXPECT_LT(one, firstSent + 250);
                 EXPECT_GE(two, secondSent - 1);
                 EXPECT_LT(two, secondSent + 250);
                 EXPECT_EQ(shown.substr(shown.find("] ") + 2, 5), "one\r\n");
                 // A stamp is 26 characters long with its brackets and the space after it, so this
                 // is the text of the second line. The zero byte is gone from it, while the byte
                 // of value 1 stays.
                 EXPECT_EQ(shown.substr(second + 26), "\x01two\r\n") << "the second line";
                 click(t, res::IDC_DISCONNECT);
             });
    });
    EXPECT_TRUE(terminalShown);
}

TEST_F(TerminalWindow, ALogHoldsTheWholeStreamWhileTheWindowIsBusy) {
    // The text at the end differs from what is in front of it by its line break, so a log that
    // lost its last piece would not match.
    const std::string stream = binaryWithoutLineBreaks(kFloodBytes / 4) + "\r\nend";
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    TempFile log("vxnl48-log");
    chosenPath = log.path();
    std::thread sender;
    framework::testing::Watch busy;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        t.command(terminalDialog::ID_LOG);
        // In a lambda, ASSERT returns from the lambda alone. The window would then stay open until
        // the watchdog ends the session.
        ASSERT_TRUE(terminal(t).logging());
        EXPECT_NE(t.GetWindowText().find(ui::text(res::IDS_TITLE_LOGGING)), std::u16string::npos);
        sender = std::thread([&] { peer.send(stream); });
        // Busy: the view changes back and forth while the stream arrives.
        busy = framework::testing::every(3, [&t] {
            // Switches between hex and text every 3 ms. Each switch makes the window show its
            // history anew, which keeps the user-interface thread at work while the log has to go
            // on writing.
            t.command(terminal(t).view().kind == ui::ReceiveViewKind::Hex ? terminalDialog::ID_VIEW_TEXT
                                                                          : terminalDialog::ID_VIEW_HEX);
        });
        when([&t, &stream] { return terminal(t).receivedHistory().size() == stream.size(); },
             [&] {
                 busy.cancel();
                 t.command(terminalDialog::ID_LOG);  // stops the log
                 EXPECT_FALSE(terminal(t).logging());
                 EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP));
                 click(t, res::IDC_DISCONNECT);
             });
    });
    busy.cancel();  // also when the window ended otherwise
    // The sender starts inside the callback, so it may not exist if the session broke off early;
    // joining a thread that was not started throws.
    if (sender.joinable()) sender.join();
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));  // a log stopped writes what it held
    EXPECT_TRUE(log.read() == stream) << "the log holds every byte";
    EXPECT_TRUE(messages.empty());
}

// A save or a log into a place that cannot take it: one message each, nothing received
// is lost, and the window goes on.
TEST_F(TerminalWindow, FilesThatCannotBeWrittenGiveOneMessageAndLoseNothing) {
    struct Case {
        std::string what;
        std::u16string path;
        int command;
        int message;
    };
    std::vector<Case> cases = {
        {"a save into a folder that does not exist", TempFile("no-such-folder").path() + u"/saved.bin",
         terminalDialog::ID_SAVE, res::IDS_FILE_OPEN_FAILED},
        {"a log into a folder that does not exist", TempFile("no-such-folder").path() + u"/log.log",
         terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED},
    };
#ifndef _WIN32
    // A full disk: /dev/full, and a small file system that fills up; a read-only one.
    const std::filesystem::path small = std::filesystem::temp_directory_path() / "vxnl48-small-fs";
    std::filesystem::create_directory(small);
    // 64 KiB are less than the 300,000 bytes that a save starts with here, so the disk fills up
    // during the write and not at the opening of the file.
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k"), 0) << "needs a mount namespace";
    const std::filesystem::path readOnly = std::filesystem::temp_directory_path() / "vxnl48-ro-fs";
    std::filesystem::create_directory(readOnly);
    ASSERT_EQ(::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0);
    // Only regular files are written: a device or a FIFO is refused at once, whether
    // something reads it or not, and stays as it was.
    cases.push_back({"a save to /dev/full", u"/dev/full", terminalDialog::ID_SAVE, res::IDS_FILE_OPEN_FAILED});
    cases.push_back({"a log to /dev/full", u"/dev/full", terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED});
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() / "vxnl48-fifo";
    // A FIFO left by a broken run would make mkfifo fail, since it does not replace an existing
    // name.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"a log into a FIFO that nothing reads", fifo.u16string(), terminalDialog::ID_LOG,
                     res::IDS_FILE_OPEN_FAILED});
    cases.push_back({"a save into a FIFO that nothing reads", fifo.u16string(), terminalDialog::ID_SAVE,
                     res::IDS_FILE_OPEN_FAILED});
    // Without O_NONBLOCK this open would wait for a writer. With the reader there, a writer could
    // open the FIFO, so the refusal cannot come from a failed open alone.
    const int fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // read, but never drained
    cases.push_back({"a log into a FIFO with a reader", fifo.u16string(), terminalDialog::ID_LOG,
                     res::IDS_FILE_OPEN_FAILED});
    // Symbolic links that lead back to themselves name no file.
    const std::filesystem::path loop = std::filesystem::temp_directory_path() / "vxnl48-loop";
    std::filesystem::remove(loop);
    // The target is the link's own name, relative to its folder, so following it leads back to the
    // link. The system gives up on such a path with an error.
    std::filesystem::create_symlink(loop.filename(), loop);
    cases.push_back({"a save into a link to itself", loop.u16string(), terminalDialog::ID_SAVE, res::IDS_FILE_OPEN_FAILED});
    cases.push_back({"a log into a link to itself", loop.u16string(), terminalDialog::ID_LOG, res::IDS_FILE_OPEN_FAILED});
    // A save that fills the disk leaves the file it was to replace as it was.
    const std::string oldContents(1000, 'o');
    // Written after the mount, so it lies on the small disk. Its 1000 bytes leave room for a save
    // to begin, and the check at the end wants them unchanged.
    std::ofstream(small / "saved.bin", std::ios::binary) << oldContents;
    cases.push_back({"a save to a full disk", (small / "saved.bin").u16string(), terminalDialog::ID_SAVE,
                     res::IDS_SAVE_FAILED});
    cases.push_back({"a log to a full disk", (small / "log.log").u16string(), terminalDialog::ID_LOG,
                     res::IDS_LOG_FAILED});
    cases.push_back({"a log on a read-only disk", (readOnly / "log.log").u16string(), terminalDialog::ID_LOG,
                     res::IDS_FILE_OPEN_FAILED});
#endif
    // The first 300,000 bytes are in the history before the command, and the other 748,576 arrive
    // after it. A log that starts with the command thus has data to fail on, and a save has data
    // at once.
    const std::string stream = binaryWithoutLineBreaks(1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        chosenPath = c.path;
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::thread sender;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            peer.send(stream.substr(0, 300'000));
            when([&t] { return terminal(t).receivedHistory().size() == 300'000; },
                 [&] {
                     t.command(c.command);
                     sender = std::thread([&] { peer.send(stream.substr(300'000)); });
                     // Waits for all three: the message, the end of the save and the whole stream.
                     // Further chunks arrive around the failure, so a second message for the same
                     // file would be in the vector by the check below.
                     when([&] {
                              return !messages.empty() && !terminal(t).saving() &&
                                     terminal(t).receivedHistory().size() == stream.size();
                          },
                          [&] {
                              EXPECT_FALSE(terminal(t).logging());
                              EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP));
                              EXPECT_TRUE(historyBytes(t) == stream) << "nothing received is lost";
                              EditBox(t, res::IDC_SEND_BOX).setText(u"still");
                              click(t, res::IDC_SEND);
                              when([&t] { return terminal(t).sendPending() == 0; },
                                   [&t] { click(t, res::IDC_DISCONNECT); });
                          });
                 });
        });
        sender.join();
        EXPECT_EQ(messages, std::vector<int>{c.message});
        EXPECT_EQ(peer.readFor(300), "still");
    }
#ifndef _WIN32
    ::close(fifoReader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the FIFO is left as it was";
    EXPECT_TRUE(std::filesystem::is_symlink(loop)) << "the link is left as it was";
    std::filesystem::remove(loop);
    std::filesystem::remove(fifo);
    EXPECT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    EXPECT_EQ(TempFile::readPath(small / "saved.bin"), oldContents);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(small)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    // The log got as far as creating its file, which stays with what fitted. The failed save
    // leaves just the old file, with no half-written one beside it.
    EXPECT_EQ(left, (std::vector<std::string>{"log.log", "saved.bin"})) << "no part of a save is left behind";
    ::umount(small.c_str());
    ::umount(readOnly.c_str());
    // Works after the unmount, when the folders underneath are empty again; remove does not take
    // away a folder that has something in it.
    std::filesystem::remove(small);
    std::filesystem::remove(readOnly);
#endif
}

namespace {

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
        // A directory iterator gives the names in no fixed order, so they are sorted to be
        // compared with a list written out by hand.
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::filesystem::path path;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// A save over a file the user has: the file is either as it was or the whole new save,
// however the save ends; a symbolic link stays a link, and its target takes the save.
TEST_F(TerminalWindow, ASaveReplacesTheFileItIsSavedOverOnlyWhenComplete) {
    TempDir dir("vxnl48-save");
    const std::filesystem::path old = dir.path / "old.bin";
    writeFile(old, "old contents");
    std::vector<std::string> names{"old.bin"};
#ifndef _WIN32
    const std::filesystem::path target = dir.path / "target.bin", link = dir.path / "link.bin";
    writeFile(target, "target contents");
    // The target is a relative name, which the system looks up in the folder of the link and not
    // in the current one.
    std::filesystem::create_symlink("target.bin", link);
    names = {"link.bin", "old.bin", "target.bin"};
#endif
    const std::string flood = binaryWithoutLineBreaks(kFloodBytes);
    struct Case {
        std::string what;
        std::filesystem::path chosen;
        bool closeWhileSaving;
    };
    std::vector<Case> cases{{"the window closed while a save over a file runs", old, true}};
#ifndef _WIN32
    cases.push_back({"the window closed while a save over a symbolic link runs", link, true});
    cases.push_back({"a save over a symbolic link that completes", link, false});
#endif
    cases.push_back({"a save over a file that completes", old, false});  // last: old.bin changes
    // From the completed save over the link on, the target holds the new contents. The last case
    // saves to old.bin, and the target has to keep that earlier save meanwhile.
    [[maybe_unused]] bool targetSaved = false;  // the link's target holds a save
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        chosenPath = c.chosen.u16string();
        chosenType = c.closeWhileSaving ? 1 : 0;  // the hex view as shown takes long to write
        LoopbackPeer peer(links::kTcpPort);
        std::thread sender([&] {
            if (peer.accept()) peer.send(flood);
        });
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            when([&] { return terminal(t).receivedHistory().size() == flood.size(); },
                 [&] {
                     if (c.closeWhileSaving) {
                         t.command(terminalDialog::ID_VIEW_HEX);
                         t.command(terminalDialog::ID_SAVE);
                         EXPECT_TRUE(terminal(t).saving());
                         // Clicked in the same step as the save, while the save is known to run.
                         // The file is then expected with its old contents, so closing the window
                         // drops the save and does not finish it.
                         click(t, res::IDC_DISCONNECT);
                         return;
                     }
                     t.command(terminalDialog::ID_SAVE);
                     when([&t] { return !terminal(t).saving(); }, [&t] { click(t, res::IDC_DISCONNECT); });
                 });
        });
        sender.join();
        // File work may outlast the window, so the folder is judged once it has ended. Looking
        // earlier could find a part that was about to be removed.
        ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(dir.names(), names) << "nothing of the save is left beside the file";
        if (c.chosen == old && !c.closeWhileSaving)
            EXPECT_TRUE(TempFile::readPath(old) == flood) << "the file holds the whole save";
        else
            EXPECT_EQ(TempFile::readPath(old), "old contents");
#ifndef _WIN32
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
        if (c.chosen == link && !c.closeWhileSaving) targetSaved = true;
        if (targetSaved)
            EXPECT_TRUE(TempFile::readPath(target) == flood) << "the link's target holds the whole save";
        else
            EXPECT_EQ(TempFile::readPath(target), "target contents");
#endif
    }
}

// A log whose disk does not keep up: what waits for the disk stays within a bound, and
// past it the log stops with its message while the history keeps every byte. Neither
// stopping a log nor closing the window waits for the disk.
TEST_F(TerminalWindow, ALogThatFallsBehindStopsWithItsMessageAndNothingWaitsForTheDisk) {
    std::mutex diskMutex;
    std::condition_variable diskChanged;
    bool diskTakes = false;
    int writesWaiting = 0;
    // Called before each write of a log to its disk, and holds it until diskTakes is true. The
    // counter tells the test that a write has come this far. The hook is declared after the mutex
    // and the condition it uses, so it goes before them.
    ScopedHook<std::function<void()>> slowDisk{ui::ReceiveLog::beforeDiskWrite, [&] {
                                                   std::unique_lock lock(diskMutex);
                                                   ++writesWaiting;
                                                   diskChanged.notify_all();
                                                   diskChanged.wait(lock, [&] { return diskTakes; });
                                               }};
    auto diskHoldsAWrite = [&] {
        std::lock_guard lock(diskMutex);
        return writesWaiting > 0;
    };
    TempFile first("vxnl48-log-stopped"), second("vxnl48-log-overflow");
    // Three times the limit, so the log has to overflow even if one limit's worth waits behind
    // another that is already on its way to the disk.
    const std::string stream = binaryWithoutLineBreaks(3 * ui::ReceiveLog::kBacklogLimit);
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::thread sender;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        chosenPath = first.path();
        t.command(terminalDialog::ID_LOG);
        peer.send("first");
        // From here the writer of the first log is known to be held. Stopping the log now would
        // hang the window if the stop waited for the disk.
        when(diskHoldsAWrite, [&] {
            t.command(terminalDialog::ID_LOG);  // stops it while its disk holds a write
            EXPECT_FALSE(terminal(t).logging());
            chosenPath = second.path();
            t.command(terminalDialog::ID_LOG);
            ASSERT_TRUE(terminal(t).logging());
            sender = std::thread([&] { peer.send(stream); });
            // 5 is the length of "first", which the history got before the stream. The message and
            // the full history are both waited for, so the log has failed and still no byte was
            // missed.
            when([&] { return !messages.empty() && terminal(t).receivedHistory().size() == 5 + stream.size(); },
                 [&] {
                     EXPECT_FALSE(terminal(t).logging());
                     EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP));
                     EXPECT_TRUE(historyBytes(t) == "first" + stream) << "the history keeps every byte";
                     click(t, res::IDC_DISCONNECT);  // while both logs' disks still hold a write
                 });
        });
    });
    if (sender.joinable()) sender.join();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_LOG_FAILED});
    {
        // Set after the session has ended, which proves that closing the window did not need the
        // disk. The flag changes under the mutex, so a writer between its test and its wait cannot
        // miss the wake-up.
        std::lock_guard lock(diskMutex);
        diskTakes = true;
    }
    diskChanged.notify_all();
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(20)));
    EXPECT_EQ(first.read(), "first") << "a log stopped still writes what it held";
    const std::string logged = second.read();
    EXPECT_GT(logged.size(), 0u);
    // The held write and the data waiting behind it may each come to a limit's worth. The stream
    // is three times the limit, so the log is cut short and not merely late.
    EXPECT_LE(logged.size(), 2 * ui::ReceiveLog::kBacklogLimit);
    EXPECT_TRUE(stream.compare(0, logged.size(), logged) == 0) << "the log holds the start of the stream";
}

// A save into the file a log writes (or the other way round) would leave neither whole.
TEST_F(TerminalWindow, ASaveAndALogIntoOneFileAreRefused) {
    TempDir dir("vxnl48-one-file");
    const std::filesystem::path logFile = dir.path / "both.log", other = dir.path / "other.txt";
    std::vector<std::filesystem::path> sameAsLog{logFile};
#ifndef _WIN32
    // A second name for the log's file. Comparing the paths as text would let this one through, so
    // the program has to find out which file a name leads to.
    std::filesystem::create_symlink("both.log", dir.path / "alias.log");
    sameAsLog.push_back(dir.path / "alias.log");
#endif
    const std::string flood = binaryWithoutLineBreaks(kFloodBytes);
    LoopbackPeer peer(links::kTcpPort);
    std::thread sender([&] {
        if (peer.accept()) peer.send(flood);
    });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        when([&] { return terminal(t).receivedHistory().size() == flood.size(); }, [&] {
            chosenPath = logFile.u16string();
            t.command(terminalDialog::ID_LOG);
            ASSERT_TRUE(terminal(t).logging());
            for (const auto& path : sameAsLog) {
                SCOPED_TRACE(path.string());
                // Cleared in each round, so that each name has to give its own single message.
                messages.clear();
                chosenPath = path.u16string();
                t.command(terminalDialog::ID_SAVE);
                EXPECT_FALSE(terminal(t).saving());
                EXPECT_EQ(messages, std::vector<int>{res::IDS_FILE_IN_USE});
            }
            t.command(terminalDialog::ID_LOG);  // stops it
            // A save runs (the hex view as shown takes long): no log into its file.
            t.command(terminalDialog::ID_VIEW_HEX);
            chosenType = 1;
            chosenPath = other.u16string();
            t.command(terminalDialog::ID_SAVE);
            // The rest depends on the save still running, so the test stops here if it is over
            // already. The size of the flood and the hex view make it last.
            ASSERT_TRUE(terminal(t).saving());
            messages.clear();
            // chosenPath still names the file of the save, so the log asks for the same one and is
            // refused.
            t.command(terminalDialog::ID_LOG);
            EXPECT_FALSE(terminal(t).logging());
            EXPECT_EQ(messages, std::vector<int>{res::IDS_FILE_IN_USE});
            click(t, res::IDC_DISCONNECT);
        });
    });
    sender.join();
    // The window was closed with a save under way. It has to be over before dir removes the folder
    // at the end of the test.
    ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
}

// A device that sends a burst and ends while the window lags behind (it takes one chunk
// at a turn): the end is marked after every byte it sent.
TEST_F(TerminalWindow, TheEndIsMarkedAfterEveryByteReceivedBeforeIt) {
    // With no time allowed for taking data, the window moves one chunk at a turn. The peer's close
    // then reaches the program while much of the burst still waits.
    ScopedHook<std::chrono::microseconds> busyWindow{ui::Connection::longestTake, std::chrono::microseconds(0)};
    const std::string burst = binaryWithoutLineBreaks(1 << 20);
    LoopbackPeer peer(links::kTcpPort);
    std::thread sender([&] {
        if (!peer.accept()) return;
        peer.send(burst);
        peer.close();
    });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        when([&t] { return terminal(t).lost(); },
             [&] {
                 const auto& h = terminal(t).receivedHistory();
                 // Ends the callback when the number of markers is not one, since the next line
                 // reads the first of them.
                 ASSERT_EQ(h.markers().size(), 1u);
                 EXPECT_EQ(h.markers()[0].offset, burst.size()) << "the end comes after every byte";
                 EXPECT_EQ(h.size(), burst.size());
                 click(t, res::IDC_DISCONNECT);
             });
    });
    sender.join();
}

// A link opened again that ends before the window takes it over (a busy PC): the window
// shows the device gone, not a connection that is not there.
TEST_F(TerminalWindow, ALinkThatEndsBeforeItIsHandedOverShowsTheDeviceGone) {
    // The link is handed over 300 ms after it is ready, and the peer resets it about 50 ms after
    // accepting it. The end thus falls into the gap between the two.
    ScopedHook<std::chrono::milliseconds> busyPc{ui::Connection::handOverDelay, std::chrono::milliseconds(300)};
    using Event = history::ReceiveHistory::Event;
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::vector<Event> events;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.reset();
        when([&t] { return terminal(t).lost(); }, [&] {
            acceptor = std::thread([&] {
                if (!peer.accept()) return;
                // The new connection ends soon, once the link's connect has completed, and
                // before the window takes the link over.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                peer.reset();
            });
            t.command(terminalDialog::ID_RECONNECT);
            const auto asked = std::chrono::steady_clock::now();
            // The third marker is the expected end. The limit of 3 seconds lets the step run
            // without it too, so a mistake shows as a wrong list of events and not as a timeout.
            when([&t, asked] {
                     return terminal(t).receivedHistory().markers().size() >= 3 ||
                            std::chrono::steady_clock::now() - asked > std::chrono::seconds(3);
                 },
                 [&] {
                     for (const auto& m : terminal(t).receivedHistory().markers()) events.push_back(m.event);
                     EXPECT_TRUE(terminal(t).lost());
                     EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP) + ui::text(res::IDS_TITLE_LOST));
                     click(t, res::IDC_DISCONNECT);
                 });
        });
    });
    acceptor.join();
    // The short connection still counts as one: it is marked as reconnected and then as lost.
    // Ending on Reconnected would mean a window that shows a connection which is gone.
    EXPECT_EQ(events, (std::vector<Event>{Event::LinkLost, Event::Reconnected, Event::LinkLost}));
    EXPECT_TRUE(messages.empty());
}

#ifndef _WIN32
// A line chosen before connecting that the port refuses: the refusal is said once, the
// port opens with the line that worked last (here the default), and the choice returns to it.
TEST_F(TerminalWindow, ALineThePortRefusesAtOpeningFallsBackToTheLastThatWorked) {
    testing_support::refuseSpeed(31250);  // as a driver that cannot make it
    std::optional<platform::SerialSettings> opened;
    platform::SerialSettings kept;
    runTerminal(
        res::IDC_CONNECT_SERIAL,
        [&](CDialog& t) {
            opened = terminal(t).lineHeld();
            kept = mainDialog->serialSettings;
            device.write("here");
            when([&t] { return received(t) == u"here"; }, [&t] { click(t, res::IDC_DISCONNECT); });
        },
        [&](CVXNL48Dlg& main, std::function<void()> connect) {
            // Put straight into the main window's settings, without the dialog, so the refusal can
            // come only when the port opens.
            main.serialSettings.baud = 31250;
            connect();
        });
    testing_support::acceptAllSpeeds();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_LINE_REFUSED});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->baud, 115200u);
    // A default-constructed SerialSettings is the line that the program starts with, and the whole
    // of it is compared, not the speed alone.
    EXPECT_EQ(kept, platform::SerialSettings{}) << "the choice returns to the line that worked";
}
#endif

// A file to a device that takes it slowly over TCP: the window says it is sent only when
// the device has it, and a cancel stops it within about a piece, whatever the
// connection's buffers could hold.
TEST_F(TerminalWindow, AFileOverTcpIsSentWhenTheDeviceHasItAndACancelStopsItSoon) {
    TempFile file("vxnl48-slow-file");
    const std::string bytes = binaryWithoutLineBreaks(512 * 1024);
    file.write(bytes);
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{
        ui::FileSender::chooseFile, [&](CDialog&) { return file.path(); }};
    // A piece, and what the device's side holds; on Windows also the small send buffer,
    // which the system does not count (Wine doubles it, as Linux does).
#ifdef _WIN32
    constexpr std::size_t kUncounted = 128 * 1024;
#else
    constexpr std::size_t kUncounted = 0;
#endif
    // 160 KiB are 163,840 bytes, less than a third of the file, so a cancel that let the rest run
    // on would go past it.
    constexpr std::size_t kAfterCancel = 160 * 1024 + 2 * kUncounted;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "sent whole");
        LoopbackPeer peer(links::kTcpPort, 4096);
        std::thread acceptor([&] { peer.accept(); });
        std::atomic<std::size_t> read{0};
        std::atomic<bool> stop{false};
        std::string got;
        std::thread device;
        std::size_t readWhenDone = 0, readAtCancel = 0;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            device = std::thread([&] {  // about 200 KB/s
                while (!stop) {
                    // 4096 bytes each 20 ms are 204,800 a second at most, so the file of 524,288
                    // bytes takes at least two and a half seconds. got belongs to this thread
                    // until the join; the atomic read is what the window's steps look at
                    // meanwhile.
                    const std::string piece = peer.readSome(4096, 20);
                    got += piece;
                    read += piece.size();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            t.command(terminalDialog::ID_SEND_FILE);
            ASSERT_TRUE(terminal(t).sendingFile());
            if (cancel) {
                when([&] { return read >= 100 * 1024; }, [&] {
                    t.command(terminalDialog::ID_SEND_FILE);
                    readAtCancel = read;
                    // What still comes after the cancel, at the device's pace.
                    const auto cancelled = std::chrono::steady_clock::now();
                    // The connection stays open for 2 seconds after the cancel. Disconnecting at
                    // once would cut off the bytes still on their way, and the count would look
                    // better than it is.
                    when([cancelled] { return std::chrono::steady_clock::now() - cancelled > std::chrono::seconds(2); },
                         [&t] { click(t, res::IDC_DISCONNECT); });
                });
                // Ends the callback for the cancelled pass, so the wait below, which would
                // disconnect as soon as the send ends, is not set up.
                return;
            }
            when([&t] { return !terminal(t).sendingFile(); }, [&] {
                readWhenDone = read;
                click(t, res::IDC_DISCONNECT);
            });
        });
        stop = true;
        device.join();
        EXPECT_TRUE(messages.empty());
        if (cancel) {
            std::printf("a cancel at %zu bytes over TCP: %zu more reached the device\n", readAtCancel,
                        read - readAtCancel);
            EXPECT_LE(read - readAtCancel, kAfterCancel) << "bytes that went on after the cancel";
            EXPECT_TRUE(bytes.compare(0, got.size(), got) == 0) << "an unbroken start of the file";
        } else {
            std::printf("sent: the device had read %zu of %zu bytes\n", readWhenDone, bytes.size());
            // At least 458,752 of the 524,288 bytes have been read when the window says the file
            // is sent; a piece of 64 KiB may still be on its way. A program that went by its own
            // finished writes could say so much earlier.
            EXPECT_GE(readWhenDone, bytes.size() - 64 * 1024 - kUncounted) << "sent means the device has it";
        }
    }
}

// A file cut short while it goes out: the send stops with a message, not as if complete.
TEST_F(TerminalWindow, AFileThatShrinksWhileItIsSentEndsWithAMessage) {
    TempFile file("vxnl48-shrinking");
    file.write(binaryWithoutLineBreaks(20 << 20));
    ScopedHook<decltype(ui::FileSender::chooseFile)> chooser{
        ui::FileSender::chooseFile, [&](CDialog&) { return file.path(); }};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::atomic<bool> stop{false};
    std::thread device;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        device = std::thread([&] {
            while (!stop) peer.readSome(65536, 20);
        });
        t.command(terminalDialog::ID_SEND_FILE);
        // Done in the same step as the command, right after the send began. The file drops from 20
        // MiB to 2 MiB, so reading reaches its end long before the size it had at the start.
        std::filesystem::resize_file(std::filesystem::path(file.path()), 2 << 20);
        when([&] { return !terminal(t).sendingFile(); }, [&t] { click(t, res::IDC_DISCONNECT); });
    });
    stop = true;
    device.join();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_FILE_SHRANK});
}

#ifndef _WIN32
// A line chosen while the port is gone, which the port refuses when it comes back: the
// refusal is said once, the port opens again with the line that worked, and the window
// is connected, not retrying for ever.
TEST_F(TerminalWindow, ALineChosenWhileThePortIsGoneAndRefusedOnItsReturnFallsBack) {
    testing_support::refuseSpeed(31250);
    PluggablePort port(device);
    PtyDevice replugged;
    std::optional<platform::SerialSettings> held;
    platform::SerialSettings kept;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_AUTO_RECONNECT);
        port.pull(device);
        when([&t] { return terminal(t).lost(); }, [&] {
            // Registered before the command, which runs the dialog and returns when it has closed.
            whenShown(res::IDD_LINE_SETTINGS, [](CDialog& d) {
                framework::ComboBox(d, res::IDC_SPEED_BOX).setEditText(u"31250");
                click(d, framework::IDOK);
            });
            t.command(terminalDialog::ID_LINE_SETTINGS);
            // With the port gone there is nothing to try the line on, so the choice is taken as it
            // is. The refusal can come only when the port opens again.
            EXPECT_EQ(mainDialog->serialSettings.baud, 31250u) << "kept for the port's return";
            port.plug(replugged);
            // The link has to come back although the chosen line is refused. Trying the same line
            // again and again would leave the window in the lost state until the watchdog ends the
            // session.
            when([&t] { return !terminal(t).lost(); }, [&] {
                held = terminal(t).lineHeld();
                kept = mainDialog->serialSettings;
                replugged.write("back");
                when([&t] { return received(t).find(u"back") != std::u16string::npos; },
                     [&t] { click(t, res::IDC_DISCONNECT); });
            });
        });
    });
    testing_support::acceptAllSpeeds();
    // A single entry, even though the port is tried repeatedly while automatic reconnection is on.
    EXPECT_EQ(messages, std::vector<int>{res::IDS_LINE_REFUSED});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->baud, 115200u);
    EXPECT_EQ(kept.baud, 115200u) << "the choice returns to the line that worked";
}
#endif
