// The terminal's connection through the window: typed text to the device and its reply
// over both links, links that cannot open, the ends of the window, the device going away
// and reconnecting, the serial line.
#include "terminal_fixture.h"

#include <sstream>

#include "platform/trace.h"

namespace terminal_tests {

class TerminalConnection : public TerminalWindow {};

TEST_F(TerminalConnection, TcpTypedTextReachesTheDeviceAndTheReplyShows) {
    EchoPeer peer;
    peer.start();
    runTerminalFromMainWindow(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        EXPECT_EQ(t.GetWindowText(), tcpTitle());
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
                 EXPECT_EQ(terminal(t).receiveText(), u"abc\r\nde");
                 EXPECT_TRUE(framework::RowView(t, res::IDC_RECEIVE_BOX).followsEnd());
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

TEST_F(TerminalConnection, SerialTypedTextReachesTheDeviceAndTheReplyShows) {
    std::atomic<bool> stop{false};
    std::string atDevice;
    std::thread echo([&] {
        while (!stop) {
            const std::string got = device.readFor(50);
            atDevice += got;
            if (!got.empty()) device.write(got);
        }
    });
    runTerminalFromMainWindow(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        EXPECT_EQ(t.GetWindowText(), serialTitle());
        typeText(t, res::IDC_SEND_BOX, u"hi");
        when([&t] { return toSend(t) == u"hi"; }, [&t] { click(t, res::IDC_SEND); });
        when([&t] { return received(t) == u"hi"; }, [&t] { click(t, res::IDC_DISCONNECT); });
    });
    stop = true;
    echo.join();
    EXPECT_EQ(atDevice, "hi");
    EXPECT_FALSE(linkOpenAfterEnd);
}

TEST_F(TerminalConnection, LinksThatCannotOpenShowTheirMessageAndNoWindow) {
    // Nobody listens on port 5000: the window that showed while it connected ends.
    runTerminal(res::IDC_CONNECT_TCP, [](CDialog&) {});
    EXPECT_EQ(messages, std::vector<int>{res::IDS_CANNOT_START_CONNECTION});
    EXPECT_FALSE(linkOpenAfterEnd);

    messages.clear();
    terminalShown = false;
    CVXNL48Dlg::serialPortNames = [] { return std::vector<std::string>{"no-such-port"}; };
    runTerminal(res::IDC_CONNECT_SERIAL, [](CDialog&) {});
    EXPECT_FALSE(terminalShown);
    EXPECT_EQ(messages, std::vector<int>{res::IDS_COM_OPEN_FAILED});
}

TEST_F(TerminalConnection, DeviceClosingLeavesTheWindowOpenAndLaterSendsShow157) {
    EchoPeer peer;
    peer.start();
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        peer.closeNow = true;
        when([&t] { return !terminal(t).linkOpen(); },
             [&t] {
                 EditBox(t, res::IDC_SEND_BOX).setText(u"late");
                 click(t, res::IDC_SEND);
                 EXPECT_TRUE(toSend(t).empty());
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Escape);
             });
    });
    EXPECT_EQ(messages, std::vector<int>{res::IDS_SEND_FAILED});
}

TEST_F(TerminalConnection, EnterInTheReceiveBoxAndEscapeEndTheWindowAndCloseTheLink) {
    for (Key key : {Key::Return, Key::Escape}) {
        terminalShown = false;
        EchoPeer peer;
        peer.start();
        runTerminal(res::IDC_CONNECT_TCP, [key](CDialog& t) { pressKey(t, res::IDC_RECEIVE_BOX, key); });
        EXPECT_TRUE(terminalShown);
        EXPECT_FALSE(linkOpenAfterEnd) << int(key);
    }
}

// The keyboard starts in the send box, where Escape loses nothing; Escape and Enter
// elsewhere ask before a history that no file keeps goes with the window.
TEST_F(TerminalConnection, TheKeyboardStartsInTheSendBoxAndKeysAskBeforeAnUnkeptHistoryGoes) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::vector<std::u16string> asked;
    bool focusedAtStart = false, typedKept = false, openAfterContinue = false;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        focusedAtStart = t.HasFocus(res::IDC_SEND_BOX);
        typeText(t, res::IDC_SEND_BOX, u"typed");
        pressKey(t, res::IDC_SEND_BOX, Key::Escape);
        peer.send("a day of work\r\n");
        auto answer = [&asked](int button) {
            whenShown(res::IDD_END_QUESTION, [&asked, button](CDialog& q) {
                asked.push_back(q.GetItemText(res::IDC_END_QUESTION_TEXT));
                click(q, button);
            });
        };
        runSteps({
            {[&t] { return received(t).find(u"a day of work") != std::u16string::npos; },
             [&, answer] {
                 typedKept = toSend(t) == u"typed" && t.IsWindowVisible();
                 answer(framework::IDCANCEL);  // 続行
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Escape);
             }},
            {[&asked] { return asked.size() == 1; },
             [&, answer] {
                 openAfterContinue = t.IsWindowVisible() && terminal(t).linkOpen();
                 answer(framework::IDOK);  // 終了
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Return);
             }},
        });
    });
    EXPECT_TRUE(focusedAtStart);
    EXPECT_TRUE(typedKept);
    EXPECT_TRUE(openAfterContinue);
    EXPECT_EQ(asked, std::vector<std::u16string>(2, ui::text(res::IDS_CLOSE_UNSAVED)));
    EXPECT_FALSE(linkOpenAfterEnd);
}

TEST_F(TerminalConnection, ClosingInTheMiddleOfAStreamEndsPromptlyAndClosesTheLink) {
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
        when([&t] { return terminal(t).receivedHistory().size() > 100000; },
             [&] {
                 closedAt = std::chrono::steady_clock::now();
                 click(t, res::IDC_DISCONNECT);
             });
    });
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(1));
    EXPECT_FALSE(linkOpenAfterEnd);
    streaming = false;
    sender.join();
}

TEST_F(TerminalConnection, DisconnectEndsTheWindowAtOnceWhileADeviceNeverReads) {
    LoopbackPeer peer(links::kTcpPort, 8192);
    std::thread acceptor([&] { peer.accept(); });
    std::chrono::steady_clock::time_point pressedAt;
    // More than the system's buffers hold, in lines, which the send box lays out quickly
    // (one line of 4 MB takes it seconds, too long under ThreadSanitizer).
    std::u16string text;
    while (text.size() < (4u << 20)) text += std::u16string(62, u'n') + u"\r\n";
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        EditBox(t, res::IDC_SEND_BOX).setText(text);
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

// A device that goes away shows in the title and as a marker line; 再接続 (or, when on,
// the window by itself) brings the link back, and the window works again.
TEST_F(TerminalConnection, ADeviceThatGoesAwayShowsAndTheLinkComesBack) {
    const std::u16string lost = ui::text(res::IDS_MARK_LOST), back = ui::text(res::IDS_MARK_RECONNECTED);
    const std::u16string goneTitle = tcpTitle() + ui::text(res::IDS_TITLE_LOST);
    TempFile trace("vxnl48-trace");
    ASSERT_TRUE(platform::startTrace(trace.path()));
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic reconnection, the device ends the connection" : "再接続 after a reset");
        messages.clear();
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::u16string shownWhenGone, shownWhenBack;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            t.command(terminalDialog::ID_VIEW_TIMES);
            if (automatic) t.command(terminalDialog::ID_AUTO_RECONNECT);
            peer.send("before\r\n");
            when([&t] { return terminal(t).receivedHistory().size() == 8; },
                 [&] {
                     acceptor = std::thread([&] { peer.accept(); });  // the link's next connection
                     if (automatic)
                         peer.close();
                     else
                         peer.reset();
                     when([&t] { return terminal(t).lost(); },
                          [&] {
                              EXPECT_EQ(t.GetWindowText(), goneTitle);
                              shownWhenGone = received(t);
                              if (!automatic) t.command(terminalDialog::ID_RECONNECT);
                              when([&t] { return !terminal(t).lost(); },
                                   [&] {
                                       acceptor.join();
                                       EXPECT_EQ(t.GetWindowText(), tcpTitle());
                                       shownWhenBack = received(t);
                                       EditBox(t, res::IDC_SEND_BOX).setText(u"again");
                                       click(t, res::IDC_SEND);
                                       when([&t] { return terminal(t).sendPending() == 0; },
                                            [&t] { click(t, res::IDC_DISCONNECT); });
                                   });
                          });
                 });
        });
        if (acceptor.joinable()) acceptor.join();
        EXPECT_EQ(peer.readFor(300), "again");
        EXPECT_NE(shownWhenGone.find(u"before\r\n["), std::u16string::npos);
        EXPECT_NE(shownWhenGone.find(lost), std::u16string::npos) << "a marker line when the device went";
        EXPECT_NE(shownWhenBack.find(back), std::u16string::npos) << "and when it came back";
        EXPECT_TRUE(messages.empty());
    }
    // The trace tells the story in order, without the times.
    platform::stopTrace();
    std::string told;
    std::istringstream lines(trace.read());
    for (std::string line; std::getline(lines, line);) told += line.substr(24) + "\n";
    const std::string device = "TCP 127.0.0.1:5000";
    const std::vector<std::string> story = {
        "link      " + device + ": open", "link      TCP: the receive failed",
        "link      " + device + ": lost", "reconnect " + device + ": asked by the user",
        "reconnect " + device + ": open", "link      " + device + ": closed",
        "link      " + device + ": open", "link      TCP: the device ended the connection",
        "link      " + device + ": lost", "reconnect " + device + ": by itself",
        "reconnect " + device + ": open", "link      " + device + ": closed"};
    std::size_t at = 0;
    for (const std::string& event : story) {
        const std::size_t found = told.find(event + "\n", at);
        ASSERT_NE(found, std::string::npos) << event << " after " << at << " in\n" << told;
        at = found + event.size();
    }
}

#ifndef _WIN32
// A serial port that can be pulled and plugged in again: the name ttyVX0 in a folder of
// the test's own, pointing at a pseudo-terminal; the terminal opens its ports there.
class PluggablePort {
  public:
    explicit PluggablePort(PtyDevice& first) {
        std::filesystem::create_directory(dir_);
        plug(first);
        CVXNL48Dlg::serialPortNames = [] { return std::vector<std::string>{"ttyVX0"}; };
    }
    ~PluggablePort() { std::filesystem::remove_all(dir_); }
    void pull(PtyDevice& device) {
        device.vanish();
        std::filesystem::remove(dir_ / "ttyVX0");
    }
    void plug(PtyDevice& device) { std::filesystem::create_symlink(device.path(), dir_ / "ttyVX0"); }

  private:
    const std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("vxnl48-ports-" + std::to_string(::getpid()));
    ScopedHook<std::string> dirHook_{CVXNL48Dlg::serialDeviceDir, dir_.string()};
};

// A serial adapter pulled and plugged in again: the port (here a name in a folder of the
// test's own, pointing at a pseudo-terminal) vanishes and reappears; with automatic
// reconnection on, the window opens it again by itself.
// A port pulled with no automatic reconnection: each send after says that it failed.
TEST_F(TerminalConnection, SendsAfterThePortIsPulledEachSayTheyFailed) {
    PluggablePort port(device);
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        port.pull(device);
        when([&t] { return terminal(t).lost(); },
             [&] {
                 messages.clear();
                 sendThenDisconnect(t, u"late", 2);
             });
    });
    EXPECT_EQ(messages, std::vector<int>(2, res::IDS_SEND_FAILED));
}

TEST_F(TerminalConnection, ASerialPortThatVanishesIsOpenedAgainWhenItReappears) {
    PluggablePort port(device);
    PtyDevice replugged;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_AUTO_RECONNECT);
        port.pull(device);
        when([&t] { return terminal(t).lost(); },
             [&] {
                 EXPECT_EQ(t.GetWindowText(),
                           ui::text(res::IDS_TITLE_SERIAL) + u" ttyVX0" + ui::text(res::IDS_TITLE_LOST));
                 port.plug(replugged);
                 when([&t] { return !terminal(t).lost(); },
                      [&] {
                          replugged.write("back on the line");
                          when([&t] { return received(t).find(u"back on the line") != std::u16string::npos; },
                               [&t] {
                                   EXPECT_NE(received(t).find(ui::text(res::IDS_MARK_RECONNECTED)),
                                             std::u16string::npos);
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
TEST_F(TerminalConnection, TheSerialLineIsChosenBeforeConnectingAndChangedWhileConnected) {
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
    const std::u16string kSpeed = u"250000", kRefusedSpeed = u"31250";
    testing_support::refuseSpeed(31250);  // as a driver that cannot make it
#endif
    auto choose = [](CDialog& d, const std::u16string& speed, int bitsIndex, int stopIndex, int flowIndex) {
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
                 for (const auto& item : framework::testing::openMenuItems()) portMenu.push_back(item.text);
                 framework::testing::chooseFromOpenMenu(CVXNL48Dlg::ID_LINE_SETTINGS);
             });
        whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) {
            for (int id : {res::IDC_SPEED_BOX, res::IDC_DATA_BITS_BOX, res::IDC_PARITY_BOX, res::IDC_STOP_BITS_BOX,
                           res::IDC_FLOW_BOX})
                shownFirst.push_back(ComboBox(d, id).editText());
            choose(d, kSpeed, 3, 2, 1);  // 8 data bits, 2 stop bits, RTS/CTS
        });
        when([&main] { return main.serialSettings.baud != 115200; }, connect);
    };
    std::optional<platform::SerialSettings> opened, changed, afterRefusals;
    platform::SerialSettings keptByTheProgram;
    std::vector<int> messagesInDialog;
    runTerminalFromMainWindow(
        res::IDC_CONNECT_SERIAL,
        [&](CDialog& t) {
            opened = terminal(t).lineHeld();
#ifndef _WIN32
            const testing_support::LineSeen seen = testing_support::lineSeenAt(device.master());
            EXPECT_EQ(seen.speed, 250000u) << "any speed";
            EXPECT_TRUE(seen.controlFlags & CSTOPB);
            EXPECT_TRUE(seen.controlFlags & CRTSCTS);
#endif
            framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, true);
            when([] { return !framework::testing::openMenuItems().empty(); },
                 [&] {
                     for (const auto& item : framework::testing::openMenuItems()) terminalMenu.push_back(item.text);
                     whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) {
                         EXPECT_EQ(ComboBox(d, res::IDC_SPEED_BOX).editText(), kSpeed) << "the line in use";
                         choose(d, u"9600", 3, 0, 0);
                     });
                     framework::testing::chooseFromOpenMenu(terminalDialog::ID_LINE_SETTINGS);
                     when([&t] { return terminal(t).lineHeld() && terminal(t).lineHeld()->baud == 9600; },
                          [&] {
                              changed = terminal(t).lineHeld();
                              // Not a number: the window says so and stays open for a better one.
                              whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) {
                                  ComboBox(d, res::IDC_SPEED_BOX).setEditText(u"fast");
                                  click(d, framework::IDOK);
                                  messagesInDialog = messages;
                                  EXPECT_TRUE(d.IsWindowVisible());
                                  click(d, framework::IDCANCEL);
                              });
                              t.command(terminalDialog::ID_LINE_SETTINGS);
                              // 7 data bits, and a speed the port cannot make: the port refuses
                              // each, and keeps 9600 8N1.
                              whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) { choose(d, u"9600", 2, 0, 0); });
                              t.command(terminalDialog::ID_LINE_SETTINGS);
                              whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& d) { choose(d, kRefusedSpeed, 3, 0, 0); });
                              t.command(terminalDialog::ID_LINE_SETTINGS);
                              afterRefusals = terminal(t).lineHeld();
                              keptByTheProgram = mainDialog->serialSettings;
                              device.write("still here");
                              when([&t] { return received(t) == u"still here"; },
                                   [&t] { click(t, res::IDC_DISCONNECT); });
                          });
                 });
        },
        beforeConnect);
    EXPECT_EQ(portMenu, std::vector<std::u16string>{u"回線設定…"});
    EXPECT_EQ(shownFirst, (std::vector<std::u16string>{u"115200", u"8", u"なし", u"1", u"なし"})) << "the default line";
    ASSERT_TRUE(opened) << "messages: " << ::testing::PrintToString(messages);
    EXPECT_EQ(opened->baud, platform::parseSpeed(kSpeed));
    EXPECT_EQ(opened->stopBits, StopBits::Two);
    EXPECT_EQ(opened->flow, FlowControl::RtsCts);
    ASSERT_FALSE(terminalMenu.empty());
    // A serial window's own items end the menu.
    EXPECT_EQ(std::vector<std::u16string>(terminalMenu.end() - 4, terminalMenu.end()),
              (std::vector<std::u16string>{u"", u"回線設定…", u"制御線", u"ブレーク送信"}));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->stopBits, StopBits::One);
    EXPECT_EQ(changed->flow, FlowControl::None);
    EXPECT_EQ(messagesInDialog, std::vector<int>{res::IDS_BAD_SPEED});
    EXPECT_EQ(messages, (std::vector<int>{res::IDS_BAD_SPEED, res::IDS_LINE_REFUSED, res::IDS_LINE_REFUSED}));
    ASSERT_TRUE(afterRefusals);
    EXPECT_EQ(afterRefusals->baud, 9600u);
    EXPECT_EQ(afterRefusals->dataBits, 8);
    EXPECT_EQ(keptByTheProgram.dataBits, 8) << "a refused line is not kept either";
    EXPECT_EQ(keptByTheProgram.baud, 9600u);
#ifndef _WIN32
    testing_support::acceptAllSpeeds();
#endif
}

// A device that sends a burst and ends while the window lags behind (it takes one chunk
// at a turn): the end is marked after every byte it sent.
TEST_F(TerminalConnection, TheEndIsMarkedAfterEveryByteReceivedBeforeIt) {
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
TEST_F(TerminalConnection, ALinkThatEndsBeforeItIsHandedOverShowsTheDeviceGone) {
    ScopedHook<std::chrono::milliseconds> busyPc{ui::Connection::handOverDelay, std::chrono::milliseconds(300)};
    using Event = history::ReceiveHistory::Event;
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::vector<Event> events;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.reset();
        when([&t] { return terminal(t).lost(); },
             [&] {
                 acceptor = std::thread([&] {
                     if (!peer.accept()) return;
                     // The new connection ends soon, once the link's connect has completed, and
                     // before the window takes the link over.
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                     peer.reset();
                 });
                 t.command(terminalDialog::ID_RECONNECT);
                 const auto asked = std::chrono::steady_clock::now();
                 when(
                     [&t, asked] {
                         return terminal(t).receivedHistory().markers().size() >= 3 ||
                                std::chrono::steady_clock::now() - asked > std::chrono::seconds(3);
                     },
                     [&] {
                         for (const auto& m : terminal(t).receivedHistory().markers()) events.push_back(m.event);
                         EXPECT_TRUE(terminal(t).lost());
                         EXPECT_EQ(t.GetWindowText(), tcpTitle() + ui::text(res::IDS_TITLE_LOST));
                         click(t, res::IDC_DISCONNECT);
                     });
             });
    });
    acceptor.join();
    EXPECT_EQ(events, (std::vector<Event>{Event::LinkLost, Event::Reconnected, Event::LinkLost}));
    EXPECT_TRUE(messages.empty());
}

#ifndef _WIN32
// A line chosen before connecting that the port refuses: the refusal is said once, the
// port opens with the line that worked last (here the default), and the choice returns to it.
TEST_F(TerminalConnection, ALineThePortRefusesAtOpeningFallsBackToTheLastThatWorked) {
    testing_support::refuseSpeed(31250);  // as a driver that cannot make it
    std::optional<platform::SerialSettings> opened;
    platform::SerialSettings kept;
    runTerminalFromMainWindow(
        res::IDC_CONNECT_SERIAL,
        [&](CDialog& t) {
            opened = terminal(t).lineHeld();
            kept = mainDialog->serialSettings;
            device.write("here");
            when([&t] { return received(t) == u"here"; }, [&t] { click(t, res::IDC_DISCONNECT); });
        },
        [&](CVXNL48Dlg& main, std::function<void()> connect) {
            main.serialSettings.baud = 31250;
            connect();
        });
    testing_support::acceptAllSpeeds();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_LINE_REFUSED});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->baud, 115200u);
    EXPECT_EQ(kept, platform::SerialSettings{}) << "the choice returns to the line that worked";
}
#endif

#ifndef _WIN32
// A line chosen while the port is gone, which the port refuses when it comes back: the
// refusal is said once, the port opens again with the line that worked, and the window
// is connected, not retrying for ever.
TEST_F(TerminalConnection, ALineChosenWhileThePortIsGoneAndRefusedOnItsReturnFallsBack) {
    testing_support::refuseSpeed(31250);
    PluggablePort port(device);
    PtyDevice replugged;
    std::optional<platform::SerialSettings> held;
    platform::SerialSettings kept;
    runTerminalFromMainWindow(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_AUTO_RECONNECT);
        port.pull(device);
        when([&t] { return terminal(t).lost(); },
             [&] {
                 whenShown(res::IDD_LINE_SETTINGS, [](CDialog& d) {
                     framework::ComboBox(d, res::IDC_SPEED_BOX).setEditText(u"31250");
                     click(d, framework::IDOK);
                 });
                 t.command(terminalDialog::ID_LINE_SETTINGS);
                 EXPECT_EQ(mainDialog->serialSettings.baud, 31250u) << "kept for the port's return";
                 port.plug(replugged);
                 when([&t] { return !terminal(t).lost(); },
                      [&] {
                          held = terminal(t).lineHeld();
                          kept = mainDialog->serialSettings;
                          replugged.write("back");
                          when([&t] { return received(t).find(u"back") != std::u16string::npos; },
                               [&t] { click(t, res::IDC_DISCONNECT); });
                      });
             });
    });
    testing_support::acceptAllSpeeds();
    EXPECT_EQ(messages, std::vector<int>{res::IDS_LINE_REFUSED});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->baud, 115200u);
    EXPECT_EQ(kept.baud, 115200u) << "the choice returns to the line that worked";
}
#endif

}  // namespace terminal_tests
