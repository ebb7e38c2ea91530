// The send box through the window: Enter and the send options reach the wire, a large
// paste, the chosen encoding on the serial link, the local echo, the send history.
#include "terminal_fixture.h"

namespace terminal_tests {

// Drives the terminal's send box in a real window and compares the bytes that reach the other end
// with what the box, the receive view and the saves show. Each test hands runTerminal a callback
// that starts the work; later steps hang on conditions through when or runSteps, and the last one
// clicks disconnect. Values needed afterwards are copied into locals declared outside that
// callback, and many checks run on them once runTerminal has returned. With a LoopbackPeer, the
// accepting thread is joined before bytes are exchanged. The fixture's chosenPath and chosenType
// steer the next save, so they must be set before its command.
class TerminalSendBox : public TerminalWindow {};

TEST_F(TerminalSendBox, ALargePasteToAnEchoingDeviceComesBackWholeWhileTheWindowAnswers) {
    EchoPeer peer(8192);  // small buffers: the stream backs up at once
    peer.start();
    std::string paste;
    // Each line is 54 bytes, so the loop ends after 77673 lines with 4194342 bytes, the first
    // whole line at or past 4 MiB. The running number makes every line different, so a lost,
    // repeated or swapped stretch shows up in the comparison.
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
        // A tick can only be counted if the window gets to run its timers between the click and
        // the end of the echo. A send that blocked until the device had everything would leave the
        // count at zero.
        auto ticker = framework::testing::every(10, [&] { ++ticksDuringTransfer; });
        // The test is for at least the paste's size, not equality: surplus bytes then end the wait
        // and fail the comparison below, where an exact test could wait on.
        when([&t, &paste] { return terminal(t).receivedHistory().size() >= paste.size(); },
             [&t, &paste, ticker]() mutable {
                 // The callback holds its own copy of the ticker, because the local one belongs to
                 // a callback that can return before the echo is complete.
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

// The local echo: what the send box sends shows in the receive box where it went out,
// marked in the time-stamp and hex views; a raw save holds only what was received, a save
// of the view holds the echo as the view shows it.
TEST_F(TerminalSendBox, TheLocalEchoShowsWhatWasSentAndASaveKeepsItOnlyAsSuch) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    TempFile raw("vxnl48-echo-raw"), shown("vxnl48-echo-shown");
    std::u16string inText, inStamps, inHex;
    std::vector<std::u16string> sendMenu;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        framework::testing::openContextMenu(t, res::IDC_SEND_BOX, false);
        // The menu is asked for in one step and read in the next, once it has items. Their texts
        // are copied before one is chosen, so the check for the echo entry can wait until the
        // window is gone.
        when([] { return !framework::testing::openMenuItems().empty(); },
             [&] {
                 for (const auto& item : framework::testing::openMenuItems()) sendMenu.push_back(item.text);
                 framework::testing::chooseFromOpenMenu(terminalDialog::ID_LOCAL_ECHO);
                 when([&t] { return terminal(t).view().localEcho; },
                      [&] {
                          peer.send("> ");  // a prompt, with no line break after it
                          // The prompt has to be in the view before anything is sent, or the echo
                          // could land ahead of it and the expected order would depend on timing.
                          when([&t] { return received(t) == u"> "; },
                               [&] {
                                   EditBox(t, res::IDC_SEND_BOX).setText(u"AT\r\n");
                                   click(t, res::IDC_SEND);
                                   // The device answers only after it has read the command, which
                                   // fixes the order as prompt, echo, answer.
                                   EXPECT_EQ(peer.readFor(300), "AT\r\n");
                                   peer.send("OK\r\n");
                                   when([&t] { return received(t) == u"> AT\r\nOK\r\n"; },
                                        [&] {
                                            inText = received(t);
                                            t.command(terminalDialog::ID_VIEW_TIMES);
                                            inStamps = received(t);
                                            chosenPath = shown.path();
                                            chosenType = 1;  // as the view shows it
                                            t.command(terminalDialog::ID_SAVE);
                                            // The view changes while the save may still be
                                            // running. The check on the saved file looks for the
                                            // marker followed directly by AT, which the hex rows
                                            // do not contain, so the save must keep to the view it
                                            // was started from.
                                            t.command(terminalDialog::ID_VIEW_TIMES);
                                            const CDialog::Rect client = framework::testing::clientRect(t);
                                            framework::testing::resizeWindow(t, client.width + 400, client.height);
                                            t.command(terminalDialog::ID_VIEW_HEX);
                                            inHex = received(t);
                                            // The path and type are changed for the raw save only
                                            // when the first save has finished, so the two saves
                                            // do not overlap.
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
    // In the plain view the echo continues the prompt's line, but here it gets a stamped line of
    // its own. The prompt is therefore followed by a line break that was never received.
    EXPECT_NE(stamps.find("] > \r\n["), std::string::npos) << stamps;
    EXPECT_NE(stamps.find("] 送信> AT\r\n["), std::string::npos) << stamps;
    EXPECT_NE(stamps.find("] OK\r\n"), std::string::npos) << stamps;
    // Offsets count received bytes only. The prompt fills 0 and 1, so the answer starts at
    // 00000002 although four echoed bytes stand between them; the echo's row carries the marker in
    // place of an offset.
    EXPECT_EQ(platform::utf16ToUtf8(inHex),
              "00000000  3E 20                                             > \r\n"
              "送信>     41 54 0D 0A                                       AT..\r\n"
              "00000002  4F 4B 0D 0A                                       OK..");
    EXPECT_EQ(raw.read(), "> OK\r\n") << "what was sent is not in a raw save";
    EXPECT_NE(shown.read().find("送信> AT"), std::string::npos) << shown.read();
    EXPECT_TRUE(messages.empty());
}

TEST_F(TerminalSendBox, TheSerialLinkSendsInTheChosenEncodingToo) {
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_ENCODING_UTF8);
        EditBox(t, res::IDC_SEND_BOX).setText(u"日本");
        click(t, res::IDC_SEND);
        // Disconnecting waits until nothing is pending, so that the check on the wire does not
        // race with the closing link.
        when([&t] { return terminal(t).sendPending() == 0; }, [&t] { click(t, res::IDC_DISCONNECT); });
    });
    // Three UTF-8 bytes for each of the two characters: E6 97 A5 and E6 9C AC.
    EXPECT_EQ(device.readFor(300), "\xe6\x97\xa5\xe6\x9c\xac");
}

// Each sending option puts exactly the expected bytes on the wire.
TEST_F(TerminalSendBox, SendOptionsPutExactlyTheExpectedBytesOnTheWire) {
    struct Case {
        std::vector<int> options;  // menu commands, from the defaults
        std::u16string typed;      // '\n' is the Enter key
        bool click;                // the send button, after typing
        std::string wire;
    };
    // With a click, the text goes out as it stands, with its line breaks converted and none added
    // at the end. With Enter sending, each Enter sends its line together with the chosen ending,
    // so "one", Enter, "two", Enter gives two sends and the wire holds both lines.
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
        // Copying each UTF-16 unit into a char keeps the text intact only because the typed texts
        // are all ASCII.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        messages.clear();
        LoopbackPeer peer(links::kTcpPort);
        std::thread acceptor([&] { peer.accept(); });
        std::u16string left;
        runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
            acceptor.join();
            for (int option : c.options) t.command(option);
            typeText(t, res::IDC_SEND_BOX, c.typed);  // keys arrive later on some toolkits
            // The box holds CR LF for each Enter whatever line ending is chosen for sending, so
            // typing a, Enter, b must show as a, CR, LF, b.
            std::u16string inTheBox;
            for (char16_t ch : c.typed) inTheBox += ch == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, ch);
            const auto typedAt = std::chrono::steady_clock::now();
            when(
                [&t, &c, inTheBox, typedAt] {
                    // For a click, the box must show the whole text first, or only part of it
                    // would be sent. When Enter sends, an empty box proves little, since it is
                    // also empty before the first key arrives; the 300 ms give the keys time to
                    // come in.
                    return c.click ? toSend(t) == inTheBox
                                   : std::chrono::steady_clock::now() - typedAt > std::chrono::milliseconds(300) &&
                                         toSend(t).empty();
                },
                [&] {
                    if (c.click) click(t, res::IDC_SEND);
                    // Read straight after the click: an accepted send has emptied the box by then,
                    // while refused hex input is still there.
                    left = toSend(t);
                    when([&t] { return terminal(t).sendPending() == 0; }, [&t] { click(t, res::IDC_DISCONNECT); });
                });
        });
        EXPECT_EQ(peer.readFor(300), c.wire);
        if (c.wire.empty()) {
            EXPECT_EQ(messages, std::vector<int>{res::IDS_NOT_HEX});
            EXPECT_EQ(left, c.typed) << "the text stays to be mended";
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(left.empty());
        }
    }
}

// The send history: each send is kept; Ctrl+↑ and Ctrl+↓ in the send box walk back and
// forth through the sends and back to what was being typed; the send box's menu lists the
// recent sends, newest first, and puts the one chosen into the box.
TEST_F(TerminalSendBox, TheSendHistoryBringsBackEarlierSendsByKeyAndFromTheMenu) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    const std::u16string first = u"AT+FIRST", second = u"AT+SECOND\r\nAT+THIRD";
    std::vector<std::u16string> listed;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        for (const auto& text : {first, second}) {
            EditBox(t, res::IDC_SEND_BOX).setText(text);
            click(t, res::IDC_SEND);
        }
        // The two sends arrive with nothing between them, since the first text has no line break
        // and the send adds none. Reading them here also shows that both went out before the
        // history is walked.
        EXPECT_EQ(peer.readFor(300), "AT+FIRSTAT+SECOND\r\nAT+THIRD");
        EditBox(t, res::IDC_SEND_BOX).setText(u"half typed");
        // Both helpers return callbacks that run after the helper has returned, so the key and the
        // text are captured by value; only the window is held by reference.
        auto key = [&t](Key k) { return [&t, k] { pressKey(t, res::IDC_SEND_BOX, k, framework::kCtrl); }; };
        auto shows = [&t](std::u16string text) { return [&t, text] { return toSend(t) == text; }; };
        // Each pair is a condition and the action to take once it holds, so every key press waits
        // for the result of the one before. The box goes from the draft to the second send, the
        // first, the second again and back to the draft.
        runSteps({
            {[] { return true; }, key(Key::Up)},
            {shows(second), key(Key::Up)},
            {shows(first), key(Key::Down)},
            {shows(second), key(Key::Down)},
            {shows(u"half typed"), [&t] { framework::testing::openContextMenu(t, res::IDC_SEND_BOX, false); }},
            {[] { return !framework::testing::openMenuItems().empty(); },
             [&] {
                 for (const auto& item : framework::testing::openMenuItems())
                     if (item.text == ui::text(res::IDS_RECENT_SENDS))
                         for (const auto& sub : item.submenu) listed.push_back(sub.text);
                 // The list is newest first, so entry 0 is the second send and entry 1 the first,
                 // which the next step expects in the box.
                 framework::testing::chooseFromOpenMenu(terminalDialog::ID_SEND_RECENT_FIRST + 1);
             }},
            {shows(first), [&t] { click(t, res::IDC_DISCONNECT); }},
        });
    });
    // An assertion that ends the test here, because the lines below index the list and would read
    // past its end if it were shorter.
    ASSERT_GE(listed.size(), 2u);
    // A send of several lines is listed as one entry, with its CR LF shown as a single arrow.
    EXPECT_EQ(listed[0], u"AT+SECOND↵AT+THIRD");
    EXPECT_EQ(listed[1], u"AT+FIRST");
    EXPECT_TRUE(messages.empty());
}

}  // namespace terminal_tests
