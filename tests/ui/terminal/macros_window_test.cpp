// The macros through the window: their keys, a file of them, repeats, automatic replies
// and the macro window with its row of buttons.
#include "terminal_fixture.h"

#include "ui/terminal/macro_dialog.h"
#include "ui/terminal/macro_sender.h"

namespace terminal_tests {

class TerminalMacros : public TerminalWindow {};

// Macros from a file: each key sends its macro's bytes; a file with a bad line (or none
// that can be read) says so and leaves the macros in use; マクロを保存… writes them back.
TEST_F(TerminalMacros, MacrosFromAFileGoOutOnTheirKeysAndABadFileChangesNothing) {
    ScopedHook<ui::Macros> noMacros{ui::macros(), ui::Macros{}};
    TempFile good("vxnl48-macros-good"), bad("vxnl48-macros-bad"), saved("vxnl48-macros-saved");
    good.write(
        "# test\nF1 \"Reset\" text+break: ATZ\nF2 \"Ping\" hex: 01 02\nF3 \"Hi\" text: h\\xFFi\n"
        "F10 \"Ten\" text: ten\nF12 \"Last\" text: last\\r\\n\n");
    bad.write("F1 \"x\" text: ok\nF2 \"y\" txt: no\n");
    std::u16string macroPath;
    ScopedHook<decltype(ui::chooseMacroFile)> chooser{ui::chooseMacroFile, [&](CDialog&, bool) { return macroPath; }};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    const std::string expected = std::string("ATZ\r\n\x01\x02h\xffiten") + "last\r\n";
    std::string got;
    std::vector<int> afterBad, afterFolder;
    ui::Macros afterBadMacros;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        macroPath = good.path();
        t.command(terminalDialog::ID_MACROS_LOAD);
        for (Key k : {Key::F1, Key::F2, Key::F3, Key::F10, Key::F12}) pressKey(t, res::IDC_SEND_BOX, k);
        runSteps({
            {[&] {
                 got += peer.readSome(4096, 0);
                 return got.size() >= expected.size();
             },
             [&] {
                 macroPath = bad.path();
                 t.command(terminalDialog::ID_MACROS_LOAD);
                 afterBad = messages;
                 afterBadMacros = ui::macros();
                 macroPath = std::filesystem::temp_directory_path().u16string();  // a folder
                 t.command(terminalDialog::ID_MACROS_LOAD);
                 afterFolder = messages;
                 macroPath = saved.path();
                 t.command(terminalDialog::ID_MACROS_SAVE);
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_TRUE(got == expected) << "the keys' bytes, in order";
    EXPECT_EQ(afterBad, (std::vector<int>{res::IDS_MACRO_FILE_LINE}));
    EXPECT_EQ(afterBadMacros[0].body, u"ATZ") << "the macros in use stay";
    EXPECT_EQ(afterFolder, (std::vector<int>{res::IDS_MACRO_FILE_LINE, res::IDS_MACRO_FILE_UNREADABLE}));
    const auto written = ui::parseMacroFile(saved.read());
    ASSERT_TRUE(std::holds_alternative<ui::Macros>(written));
    EXPECT_EQ(std::get<ui::Macros>(written), ui::macros());
    EXPECT_NE(ui::macroFileMessage({2, ui::MacroFileError::Reason::BadKind}).find(u"2 行目"), std::u16string::npos);
}

// A repeating macro: its key starts it and stops it; every 20 ms for 2 s it goes out about
// 100 times; 切断 and a lost device stop it at once.
TEST_F(TerminalMacros, ARepeatingMacroKeepsItsPeriodAndStopsWithItsKeyTheEndAndALostDevice) {
    ScopedHook<ui::Macros> repeating{ui::macros(), [] {
                                         ui::Macros m;
                                         m[3] = {u"Poll", u"p", false, false, 20};
                                         return m;
                                     }()};
    using Clock = std::chrono::steady_clock;
    for (const bool lose : {false, true}) {
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::string got;
        std::size_t inTwoSeconds = 0;
        double repeatedMs = 0;
        bool stoppedByKey = false, stoppedAtEnd = false;
        std::u16string title;
        Clock::time_point started;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            started = Clock::now();
            pressKey(t, res::IDC_SEND_BOX, Key::F4);
            runSteps({
                {[&] {
                     got += peer.readSome(4096, 0);
                     return Clock::now() - started >= std::chrono::seconds(2);
                 },
                 [&] {
                     title = t.GetWindowText();
                     pressKey(t, res::IDC_SEND_BOX, Key::F4);  // stops
                 }},
                {[&t] { return !terminal(t).repeating(); },
                 [&] {
                     repeatedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                     got += peer.readFor(100);
                     inTwoSeconds = got.size();
                     stoppedByKey = peer.readFor(200).empty();
                     pressKey(t, res::IDC_SEND_BOX, Key::F4);  // again
                 }},
                {[&t] { return terminal(t).repeating(); },
                 [&] {
                     if (lose) {
                         peer.close();  // the device goes away
                         when([&t] { return !terminal(t).repeating(); },
                              [&] {
                                  stoppedAtEnd = true;
                                  click(t, res::IDC_DISCONNECT);
                              });
                     } else {
                         click(t, res::IDC_DISCONNECT);
                         stoppedAtEnd = !terminal(t).repeating();
                     }
                 }},
            });
        });
        EXPECT_EQ(got.find_first_not_of('p'), std::string::npos);
        // About 2 s; counted to the moment the stop was seen, which a busy machine delays.
        EXPECT_NEAR(double(inTwoSeconds), 1 + repeatedMs / 20, 5.0) << "every 20 ms for " << repeatedMs << " ms";
        std::printf("every 20 ms for %.0f ms: %zu sends\n", repeatedMs, inTwoSeconds);
        EXPECT_NE(title.find(u"F4"), std::u16string::npos) << "the title says it repeats";
        EXPECT_TRUE(stoppedByKey);
        EXPECT_TRUE(stoppedAtEnd) << (lose ? "a lost device" : "切断");
    }
}

// A repeat behind a device slower than its period (each send paced to take about 50 ms,
// the period 10 ms): the next one goes out only once the one before has left, so the link
// never holds more than one, each arrives whole, and a stop leaves nothing behind.
TEST_F(TerminalMacros, ARepeatNeverPilesUpBehindASlowDevice) {
    const std::string body = "abcdefghij";
    ScopedHook<ui::Macros> repeating{ui::macros(), [&] {
                                         ui::Macros m;
                                         m[3] = {u"Poll", platform::utf8ToUtf16(body), false, false, 10};
                                         return m;
                                     }()};
    using Clock = std::chrono::steady_clock;
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::string got;
    std::size_t mostPending = 0, pendingAfterStop = 0;
    double repeatedMs = 0;
    Clock::time_point started;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        whenShown(res::IDD_PACING, [](CDialog& d) {
            EditBox(d, res::IDC_BYTE_PAUSE).setText(u"5");
            click(d, framework::IDOK);
        });
        t.command(terminalDialog::ID_PACING);
        started = Clock::now();
        pressKey(t, res::IDC_SEND_BOX, Key::F4);
        runSteps({
            {[&] {
                 mostPending = std::max(mostPending, terminal(t).sendPending());
                 got += peer.readSome(4096, 0);
                 return Clock::now() - started >= std::chrono::seconds(1);
             },
             [&] {
                 pressKey(t, res::IDC_SEND_BOX, Key::F4);  // stops
                 repeatedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                 pendingAfterStop = terminal(t).sendPending();
             }},
            {[&] { return terminal(t).sendPending() == 0; },
             [&] {
                 got += peer.readFor(200);
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    const std::size_t sends = got.size() / body.size();
    std::printf("a 10 ms repeat of 50 ms sends for %.0f ms: %zu sends, at most %zu bytes queued\n", repeatedMs, sends,
                mostPending);
    EXPECT_LE(mostPending, body.size()) << "never two behind the device";
    EXPECT_LE(pendingAfterStop, body.size());
    ASSERT_EQ(got.size() % body.size(), 0u) << "each arrives whole";
    for (std::size_t i = 0; i < sends; ++i) EXPECT_EQ(got.compare(i * body.size(), body.size(), body), 0) << i;
    EXPECT_GE(sends, 5u);
    EXPECT_LE(double(sends), repeatedMs / (body.size() * 5) + 2) << "no more than the device takes";
}

// Automatic replies: a rule fires once for each time its pattern arrives, split between
// chunks too; a rule that is off never fires; with the local echo on, a rule never fires on
// what it sent itself.
TEST_F(TerminalMacros, AutomaticRepliesFireOncePerOccurrenceAcrossChunksAndNeverOnTheirOwnEcho) {
    ScopedHook<ui::Macros> rules{ui::macros(), [] {
                                     ui::Macros m;
                                     m.replies = {{u"login:", false, {u"", u"root", false, true}, true},
                                                  {u"x", false, {u"", u"never", false, false}, false},
                                                  {u"ping", false, {u"", u"ping", false, false}, true}};
                                     return m;
                                 }()};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::string got;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        t.command(terminalDialog::ID_LOCAL_ECHO);
        peer.send("log");
        runSteps({
            {[&t] { return terminal(t).receivedHistory().size() == 3; }, [&] { peer.send("in: x"); }},
            {[&] {
                 got += peer.readSome(4096, 0);
                 return got.size() >= 6;
             },
             [&] { peer.send("login: login: ping"); }},
            {[&] {
                 got += peer.readSome(4096, 0);
                 return got.size() >= 6 * 3 + 4;
             },
             [&] {
                 got += peer.readFor(300);  // and nothing more: the echo of "ping" fires nothing
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(got, "root\r\nroot\r\nroot\r\nping");
    EXPECT_TRUE(messages.empty());
}

// A pattern that arrives far faster than the link takes the replies: each chunk's replies
// go out together, what would wait in the link past a bound is dropped and the window says
// so once; the window takes the whole stream meanwhile (before, 1 MB took half a minute).
TEST_F(TerminalMacros, RepliesDueFasterThanTheLinkTakesThemAreBoundedAndToldOnce) {
    ScopedHook<ui::Macros> rules{ui::macros(), [] {
                                     ui::Macros m;
                                     m.replies = {{u"a", false, {u"", u"b", false, false}, true}};
                                     return m;
                                 }()};
    const std::size_t size = 1 << 20;
    LoopbackPeer peer(links::kTcpPort);
    std::atomic<bool> done{false};
    std::string replies;
    std::thread device([&] {
        if (!peer.accept()) return;
        peer.send(std::string(size, 'a'));
        while (!done) replies += peer.readSome(65536, 20);
        replies += peer.readFor(100);
    });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        t.command(terminalDialog::ID_LOCAL_ECHO);
        when([&t, size] { return terminal(t).receivedHistory().size() == size; },
             [&] { when([&t] { return terminal(t).sendPending() == 0; }, [&t] { click(t, res::IDC_DISCONNECT); }); });
    });
    done = true;
    device.join();
    EXPECT_GT(replies.size(), 0u);
    EXPECT_LE(replies.size(), size);
    EXPECT_EQ(replies.find_first_not_of('b'), std::string::npos);
    EXPECT_LE(std::count(messages.begin(), messages.end(), res::IDS_REPLIES_DROPPED), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), res::IDS_REPLIES_DROPPED), int(messages.size()));
}

// Replies due when the device resets, and sends after it is gone: one message each time
// the user sends, and none for the replies.
TEST_F(TerminalMacros, ALostLinkGivesOneMessageForEachSendAndNoneForTheRepliesDueOnIt) {
    ScopedHook<ui::Macros> rules{ui::macros(), [] {
                                     ui::Macros m;
                                     m.replies = {{u"x", false, {u"", u"y", false, true}, true}};
                                     return m;
                                 }()};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        std::string lines;
        for (int i = 0; i < 200; ++i) lines += "x\r\n";
        for (char c : lines) peer.send(std::string(1, c));  // 600 chunks, as slowly as they come
        peer.reset();
        when([&t] { return terminal(t).lost(); },
             [&] {
                 EXPECT_LE(messages.size(), 1u) << "the reset, told once at most";
                 messages.clear();
                 sendThenDisconnect(t, u"late", 2);
             });
    });
    EXPECT_EQ(messages, std::vector<int>(2, res::IDS_SEND_FAILED));
}

// The macro window and the row of buttons, as the user works them: the row shows under the
// send box in room of its own, each button sends its key's macro, a repeating one shows
// that it runs; the window shows the macros, refuses a row that cannot be used (naming
// it) and puts the rest in use for every window at OK, buttons and automatic replies
// included; キャンセル changes nothing.
TEST_F(TerminalMacros, TheMacroWindowAndTheRowOfButtonsDefineAndSendTheMacros) {
    ScopedHook<ui::Macros> someMacros{ui::macros(), [] {
                                          ui::Macros m;
                                          m[0] = {u"Reset", u"ATZ", false, true, 0};
                                          m[3] = {u"Poll & see", u"p", false, false, 20};
                                          return m;
                                      }()};
    using framework::testing::controlRect;
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    CDialog::Rect sendBefore{}, receiveBefore{}, labelBefore{}, sendAfter{}, receiveAfter{}, labelAfter{};
    int windowTaller = 0, heightBefore = 0;
    bool hiddenAgain = false;
    std::vector<std::u16string> labels, labelsAfterOk;
    std::vector<bool> enabled;
    std::u16string repeatingLabel, stoppedLabel;
    std::u16string shownName, shownRepeat;
    std::vector<int> refused;
    bool stayedOpen = false, repeatEndedByWindow = false;
    ui::Macros afterCancel;
    std::string got;
    const std::string expected = "ATZ\r\nAT+VER?root\r\n";
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        sendBefore = controlRect(t, res::IDC_SEND_BOX);
        receiveBefore = controlRect(t, res::IDC_RECEIVE_BOX);
        labelBefore = controlRect(t, res::IDC_RECEIVE_LABEL);
        heightBefore = t.GetWindowRect().height;
        t.command(terminalDialog::ID_MACRO_BUTTONS);
        windowTaller = t.GetWindowRect().height - heightBefore;
        sendAfter = controlRect(t, res::IDC_SEND_BOX);
        receiveAfter = controlRect(t, res::IDC_RECEIVE_BOX);
        labelAfter = controlRect(t, res::IDC_RECEIVE_LABEL);
        for (int id : ui::MacroSender::kButtons) {
            labels.push_back(t.GetItemText(id));
            enabled.push_back(t.IsItemEnabled(id));
        }
        click(t, ui::MacroSender::kButtons[0]);
        click(t, ui::MacroSender::kButtons[3]);  // repeats
        repeatingLabel = t.GetItemText(ui::MacroSender::kButtons[3]);
        click(t, ui::MacroSender::kButtons[3]);  // stops
        stoppedLabel = t.GetItemText(ui::MacroSender::kButtons[3]);
        click(t, ui::MacroSender::kButtons[3]);  // repeats again, until the window takes its repeat away
        // The window: a repeat it cannot take is refused and the window stays; then F2
        // becomes "Ver" and an automatic reply answers "login:".
        whenShown(res::IDD_MACROS, [&](CDialog& d) {
            shownName = EditBox(d, res::IDC_MACRO_NAME + 3).text();
            shownRepeat = EditBox(d, res::IDC_MACRO_REPEAT + 3).text();
            EditBox(d, res::IDC_MACRO_NAME + 1).setText(u"Ver");
            EditBox(d, res::IDC_MACRO_BODY + 1).setText(u"AT+VER?");
            EditBox(d, res::IDC_MACRO_REPEAT + 4).setText(u"5");
            d.CheckDlgButton(res::IDC_REPLY_ON, true);
            EditBox(d, res::IDC_REPLY_PATTERN).setText(u"login:");
            EditBox(d, res::IDC_REPLY_BODY).setText(u"root");
            d.CheckDlgButton(res::IDC_REPLY_BREAK, true);
            click(d, framework::IDOK);
            refused = messages;
            stayedOpen = d.IsWindowVisible();
            EditBox(d, res::IDC_MACRO_REPEAT + 4).setText(u"");
            EditBox(d, res::IDC_MACRO_REPEAT + 3).setText(u"");
            click(d, framework::IDOK);
        });
        t.command(terminalDialog::ID_MACRO_WINDOW);
        repeatEndedByWindow = !terminal(t).repeating();
        for (int id : ui::MacroSender::kButtons) labelsAfterOk.push_back(t.GetItemText(id));
        click(t, ui::MacroSender::kButtons[1]);
        runSteps({
            {[&] {
                 got += peer.readSome(4096, 0);
                 return got.find("AT+VER?") != std::string::npos;
             },
             [&] { peer.send("login:"); }},
            {[&] {
                 got += peer.readSome(4096, 0);
                 return got.find("root\r\n") != std::string::npos;
             },
             [&] {
                 whenShown(res::IDD_MACROS, [&](CDialog& d) {
                     EditBox(d, res::IDC_MACRO_NAME).setText(u"changed");
                     click(d, framework::IDCANCEL);
                 });
                 t.command(terminalDialog::ID_MACRO_WINDOW);
                 afterCancel = ui::macros();
                 t.command(terminalDialog::ID_MACRO_BUTTONS);  // hidden: the room goes too
                 hiddenAgain = !t.IsItemVisible(ui::MacroSender::kButtons[0]) &&
                               t.GetWindowRect().height == heightBefore &&
                               controlRect(t, res::IDC_RECEIVE_BOX) == receiveBefore;
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(labels[0], u"Reset");
    EXPECT_EQ(labels[1], u"F2");
    EXPECT_EQ(labels[3], u"Poll && see") << "an & in a name is shown as it is";
    EXPECT_TRUE(enabled[0]);
    EXPECT_FALSE(enabled[1]) << "a key without a macro";
    EXPECT_EQ(repeatingLabel, u"■ Poll && see");
    EXPECT_EQ(stoppedLabel, u"Poll && see");
    // The row takes room of its own: the window grows by it, the receive box moves down
    // whole, the send box stays.
    EXPECT_EQ(sendAfter, sendBefore);
    EXPECT_GT(windowTaller, 0);
    EXPECT_EQ(labelAfter.y - labelBefore.y, windowTaller);
    EXPECT_EQ(receiveAfter.y - receiveBefore.y, windowTaller);
    EXPECT_EQ(receiveAfter.height, receiveBefore.height);
    EXPECT_TRUE(hiddenAgain);
    EXPECT_EQ(shownName, u"Poll & see");
    EXPECT_EQ(shownRepeat, u"20");
    EXPECT_EQ(refused, (std::vector<int>{res::IDS_MACRO_ROW_BAD}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(labelsAfterOk[1], u"Ver") << "the buttons follow the window's macros";
    EXPECT_EQ(labelsAfterOk[3], u"Poll && see");
    EXPECT_TRUE(repeatEndedByWindow) << "F4 no longer repeats";
    // What the device got: F1's button, F4's repeats (some p), F2's new macro, the reply.
    std::string withoutPolls;
    for (char c : got)
        if (c != 'p') withoutPolls += c;
    EXPECT_EQ(withoutPolls, expected);
    EXPECT_EQ(afterCancel[0].name, u"Reset") << "キャンセル changes nothing";
    ASSERT_EQ(afterCancel.replies.size(), 1u);
    EXPECT_EQ(afterCancel.replies[0].pattern, u"login:");
}

}  // namespace terminal_tests
