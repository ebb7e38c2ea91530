// The real terminal window, offscreen, opened from the main window's connect buttons,
// against a TCP peer on loopback and a device on a pseudo-terminal. Runs in a network
// namespace of its own (see CMakeLists).
#include <gtest/gtest.h>

#include <cstdlib>

#include "discovery/scripted_network.h"
#include "framework/message_box.h"
#include "framework/testing.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "echo_peer.h"
#include "link_fixtures.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "scoped_hooks.h"
#include "ui/main_dialog.h"
#include "ui/terminal_dialog.h"
#include "ui/text.h"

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

std::u16string received(CDialog& t) { return EditBox(t, res::IDC_RECEIVE_BOX).text(); }
std::u16string toSend(CDialog& t) { return EditBox(t, res::IDC_SEND_BOX).text(); }
terminalDialog& terminal(CDialog& t) { return static_cast<terminalDialog&>(t); }

class TerminalWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::bringLoopbackUp()); }
    void SetUp() override {
        net.table = {{{127, 0, 0, 1}, true, "lo"}};
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
    }

    // Opens the main window, confirms the prompt, selects the first row, presses the
    // connect button, and hands the terminal window to `inTerminal`. Returns after the
    // main window has ended.
    void runTerminal(int connectButton, std::function<void(CDialog&)> inTerminal) {
        net.datagrams[{127, 0, 0, 1}] = {reply({127, 0, 0, 1}, 0x01)};
        CVXNL48Dlg dlg;
        whenShown(res::IDD_PASSWORD, [](CDialog& p) { click(p, framework::IDOK); });
        bool sequenceDone = false;
        framework::testing::Watch terminalWatch;
        when(
            [&] {
                return dlg.IsWindowVisible() && !dlg.searchRunning() &&
                       dlg.deviceList().count() > 0;
            },
            [&] {
                sequenceDone = true;
                dlg.deviceList().setSelected(0, true);
                terminalWatch = whenShown(res::IDD_TERMINAL, [&](CDialog& t) {
                    terminalShown = true;
                    inTerminal(t);
                });
                click(dlg, connectButton);  // returns when the terminal has ended
                dlg.EndDialog(framework::IDCANCEL);
            });
        const framework::testing::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
        dlg.DoModal();
        terminalWatch.cancel();  // a terminal that never showed leaves its watch behind
        EXPECT_TRUE(sequenceDone);
    }

    ScriptedNetwork net;
    PtyDevice device;
    std::vector<int> messages;
    bool terminalShown = false;
    bool linkOpenAfterEnd = true;
    // The windows' hooks, for this test's time.
    ScopedHook<discovery::SearchNetwork*> networkHook{CVXNL48Dlg::searchNetwork, &net};
    ScopedHook<std::function<std::vector<std::string>()>> portsHook{
        CVXNL48Dlg::serialPortNames, [this] { return std::vector<std::string>{device.portName()}; }};
    ScopedHook<std::string> deviceDirHook{terminalDialog::serialDeviceDir, device.directory()};
    // The terminal as the main window runs it, and whether its link was still open once
    // it had ended.
    ScopedHook<std::function<void(CVXNL48Dlg&, int)>> terminalHook{
        CVXNL48Dlg::runTerminal, [this](CVXNL48Dlg& window, int mode) {
            terminalDialog terminal(&window);
            terminal.linkMode = mode;
            terminal.DoModal();
            linkOpenAfterEnd = terminal.linkOpen();
        }};
    CapturedMessages captured{messages};
};

}  // namespace

TEST_F(TerminalWindow, TcpTypedTextReachesTheDeviceAndTheReplyShows) {
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        EXPECT_EQ(t.GetWindowText(), ui::text(res::IDS_TITLE_TCP));
        EXPECT_FALSE(EditBox(t, res::IDC_SEND_BOX).inputMethodEnabled());
        click(t, res::IDC_SEND);  // an empty send box sends nothing
        typeText(t, res::IDC_SEND_BOX, u"abc\nde");
        when([&t] { return toSend(t) == u"abc\r\nde"; },
             [&] {
                 click(t, res::IDC_SEND);
                 EXPECT_TRUE(toSend(t).empty());
             });
        when([&t] { return received(t) == u"abc\r\nde"; },
             [&t, &peer] {
                 EXPECT_EQ(terminal(t).receiveText, u"abc\r\nde");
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
    EXPECT_EQ(peer.received, "abc\r\nde");
    EXPECT_FALSE(linkOpenAfterEnd);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TerminalWindow, SerialTypedTextReachesTheDeviceAndTheReplyShows) {
    std::atomic<bool> stop{false};
    std::string atDevice;
    std::thread echo([&] {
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
    CVXNL48Dlg::serialPortNames = [] { return std::vector<std::string>{"no-such-port"}; };
    runTerminal(res::IDC_CONNECT_SERIAL, [](CDialog&) {});
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(messages, std::vector<int>{res::IDS_COM_OPEN_FAILED});
}

TEST_F(TerminalWindow, DeviceClosingLeavesTheWindowOpenAndLaterSendsShow157) {
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        peer.closeNow = true;
        when([&t] { return !terminal(t).linkOpen(); },
             [&t] {
                 EditBox(t, res::IDC_SEND_BOX).setText(u"late");
                 click(t, res::IDC_SEND);
                 EXPECT_TRUE(toSend(t).empty());
                 pressKey(t, 0, Key::Escape);
             });
    });
    EXPECT_EQ(messages, std::vector<int>{res::IDS_SEND_FAILED});
}

TEST_F(TerminalWindow, EnterInTheReceiveBoxAndEscapeEndTheWindowAndCloseTheLink) {
    for (Key key : {Key::Return, Key::Escape}) {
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
        if (!peer.accept()) return;
        const std::string block(65536, 'z');
        while (streaming && peer.send(block)) {
        }
    });
    std::chrono::steady_clock::time_point closedAt;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        when([&t] { return terminal(t).receiveText.size() > 100000; },
             [&] {
                 closedAt = std::chrono::steady_clock::now();
                 pressKey(t, 0, Key::Escape);
             });
    });
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(1));
    EXPECT_FALSE(linkOpenAfterEnd);
    streaming = false;
    sender.join();
}

TEST_F(TerminalWindow, ALargePasteToAnEchoingDeviceComesBackWholeWhileTheWindowAnswers) {
    EchoPeer peer(8192);  // small buffers: the stream backs up at once
    peer.start();
    std::string paste;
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
        auto ticker = framework::testing::every(10, [&] { ++ticksDuringTransfer; });
        when([&t, &paste] { return terminal(t).receivedHistory().size() >= paste.size(); },
             [&t, &paste, ticker]() mutable {
                 ticker.cancel();
                 const auto& h = terminal(t).receivedHistory();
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
        EditBox(t, res::IDC_SEND_BOX).setText(std::u16string(4 << 20, u'n'));
        click(t, res::IDC_SEND);
        const auto start = std::chrono::steady_clock::now();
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
        acceptor.join();
        peer.send(std::string("ab\0cd\0\0ef", 10));
        when([&t] { return received(t) == u"abcdef"; },
             [&] {
                 EditBox(t, res::IDC_RECEIVE_BOX).setCaret(0);  // the user put the caret at the start
                 peer.send(std::string(3, '\0'));  // a chunk that adds nothing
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
    for (int i = 0; line.size() < 5000; ++i) line += std::to_string(i) + " ";
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send(line.substr(0, 1000));
        peer.send(line.substr(1000));
        when([&t, &line] { return terminal(t).receivedHistory().size() == line.size(); },
             [&] {
                 const auto& h = terminal(t).receivedHistory();
                 EXPECT_EQ(h.bytes(0, h.size()), line);
                 when([&t, &line] { return received(t).size() >= line.size(); },
                      [&] {
                          std::string shown = platform::utf16ToUtf8(received(t));
                          std::size_t longest = 0, start = 0;
                          for (std::size_t end; (end = shown.find("\r\n", start)) != std::string::npos;
                               start = end + 2)
                              longest = std::max(longest, end - start);
                          longest = std::max(longest, shown.size() - start);
                          EXPECT_LE(longest, 1024u);
                          std::erase(shown, '\r');
                          std::erase(shown, '\n');
                          EXPECT_EQ(shown, line);
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}
