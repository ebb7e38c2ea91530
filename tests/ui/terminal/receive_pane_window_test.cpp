// The terminal's receive pane through the window: what the view shows of the history in each
// view and encoding, its bound under a flood, its menu, and the window growing.
#include "terminal_fixture.h"
#include "vt/pen.h"

namespace terminal_tests {

// Feeds bytes to a terminal window from a loopback peer and checks what the receive pane keeps,
// shows, copies and saves. In the usual course a thread accepts the connection while the window
// opens, the peer sends, and nested `when` calls wait for the history or the row count to reach a
// known size before the next action. Waiting on a size matters because bytes arrive in chunks of
// any length. The last action is a click on disconnect, which lets runTerminal return, and results
// gathered in locals are compared after it.
class TerminalReceive : public TerminalWindow {};

// Zero bytes are kept in the history but leave no trace in the text, whether they come among
// letters or as a chunk of their own.
TEST_F(TerminalReceive, ZeroBytesAreDroppedAndEveryOtherByteShows) {
    LoopbackPeer peer(links::kTcpPort);
    // accept() waits for the window's connection, which is made inside runTerminal, so it needs a
    // thread of its own. The callback joins it before it uses the peer.
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        // The length is given because a plain literal would end at the first zero. The 10 bytes
        // are six letters, the three zeros written and the one that ends the literal.
        peer.send(std::string("ab\0cd\0\0ef", 10));
        when([&t] { return received(t) == u"abcdef"; },
             [&] {
                 // The text stays the same after this chunk, so its arrival is seen from the
                 // history: 10 bytes and 3 more make 13.
                 peer.send(std::string(3, '\0'));  // a chunk that adds nothing
                 when([&t] { return terminal(t).receivedHistory().size() == 13; },
                      [&t] {
                          EXPECT_EQ(received(t), u"abcdef");
                          EXPECT_EQ(terminal(t).textInSight(), u"abcdef");
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    // The checks inside the callback run only if the window came up; without this one, a window
    // that never showed would let the test pass.
    EXPECT_TRUE(terminalShown);
}

// A line of 5000 bytes or more has no break of its own. The view must cut it into rows of at most
// 1024, while the history holds the bytes with nothing added.
TEST_F(TerminalReceive, ALongLineWithoutBreaksIsShownInPiecesAndKeptWhole) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::string line;
    for (int i = 0; line.size() < 5000; ++i) line += std::to_string(i) + " ";
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send(line.substr(0, 1000));
        peer.send(line.substr(1000));
        // The first wait is for the bytes and the second for the text, so that the history is
        // checked by itself before the rows are looked at.
        when([&t, &line] { return terminal(t).receivedHistory().size() == line.size(); },
             [&] {
                 const auto& h = terminal(t).receivedHistory();
                 EXPECT_EQ(h.bytes(0, h.size()), line);
                 when([&t, &line] { return received(t).size() >= line.size(); },
                      [&] {
                          std::string shown = platform::utf16ToUtf8(received(t));
                          std::size_t longest = 0, start = 0;
                          // Measures the length between one CR LF and the next, starting again 2
                          // further on, past the pair.
                          for (std::size_t end; (end = shown.find("\r\n", start)) != std::string::npos; start = end + 2)
                              longest = std::max(longest, end - start);
                          // The last piece has no CR LF behind it, so the loop leaves it out and
                          // it is measured here.
                          longest = std::max(longest, shown.size() - start);
                          EXPECT_LE(longest, 1024u);
                          // The line sent holds only digits and spaces, so every CR and LF in the
                          // text comes from the cutting. With them removed, the text must be the
                          // line again.
                          std::erase(shown, '\r');
                          std::erase(shown, '\n');
                          EXPECT_EQ(shown, line);
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}

// While the flood arrives a timer samples whether the view is at its end. Afterwards the history
// is saved while a send goes out, and the file and the peer's bytes are compared exactly.
TEST_F(TerminalReceive, AFloodOfBinaryIsKeptWholeSavedExactlyAndTheViewFollowsItsEnd) {
    const std::string flood = binaryWithoutLineBreaks(kFloodBytes);
    LoopbackPeer peer(links::kTcpPort);
    std::atomic<bool> watching{false};  // the flood starts once the window is watched
    // Sends beside the window, which must go on reading while the flood is written. It holds back
    // until the sampling timer runs, and ends at once when no connection came.
    std::thread sender([&] {
        if (!peer.accept()) return;
        while (!watching) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        peer.send(flood);
    });
    TempFile saved("vxnl48-saved");
    // The path the save takes when it would ask the user for one.
    chosenPath = saved.path();
    int ticks = 0, behind = 0;
    std::uint64_t rows = 0;
    // Declared outside the callback so that it can still be cancelled after the window has gone;
    // the timer's function refers to the callback's dialog.
    framework::testing::Watch bound;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        bound = framework::testing::every(5, [&] {
            const framework::RowView view(t, res::IDC_RECEIVE_BOX);
            // A single sample away from the end counts as a failure, so the view may not fall
            // behind even for a moment that the timer sees.
            if (!view.followsEnd()) ++behind;
            ++ticks;
        });
        watching = true;
        when([&t] { return terminal(t).receivedHistory().size() >= kFloodBytes; },
             [&] {
                 // The sampling covers the flood only; what the save and the send do to the view
                 // is not counted.
                 bound.cancel();
                 // The save must still be under way when the command returns, which shows that the
                 // window is not held up until the file is written.
                 t.command(terminalDialog::ID_SAVE);
                 EXPECT_TRUE(terminal(t).saving());
                 // Sending after a long history still sends exactly.
                 EditBox(t, res::IDC_SEND_BOX).setText(u"after\r\nall");
                 click(t, res::IDC_SEND);
                 // Rows of 1024 bytes, a few more where a character goes on: every byte is in
                 // a row the view reaches, and the last row is in sight.
                 when(
                     [&t] {
                         // All three must hold before the disconnect: the file complete, the send
                         // queue empty and the rows counted. Ending the window earlier could cut
                         // off the file or the text being sent.
                         return !terminal(t).saving() && terminal(t).sendPending() == 0 &&
                                terminal(t).rowCount() >= kFloodBytes / (ui::ReceiveRows::kRowBytes + 4);
                     },
                     [&t, &rows] {
                         const framework::RowView view(t, res::IDC_RECEIVE_BOX);
                         rows = terminal(t).rowCount();
                         // With 100 rows and 20 in sight, the top row must be 80 or more for the
                         // last one to be seen.
                         EXPECT_GE(view.topRow() + static_cast<std::uint64_t>(view.rowsInSight()), rows)
                             << "the last row in sight";
                         click(t, res::IDC_DISCONNECT);
                     });
             });
    });
    bound.cancel();   // also when the window ended otherwise
    // Must come before the join: a sender still waiting for this flag would never end, and the
    // join would wait for ever.
    watching = true;  // a window that never showed lets the sender end
    sender.join();
    EXPECT_EQ(peer.readFor(300), "after\r\nall");
    // Compared with == inside EXPECT_TRUE, so that a failure does not print the whole flood twice,
    // as EXPECT_EQ would.
    EXPECT_TRUE(saved.read() == flood) << "the saved file holds every byte as it came";
    // No sample behind the end means little if hardly any were taken, so a minimum is asked for.
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(behind, 0) << "the view followed the end of the stream";
    // A row holds at most kRowBytes and a few more, so the flood divided by that size is the least
    // number of rows that can hold it all.
    EXPECT_GE(rows, kFloodBytes / (ui::ReceiveRows::kRowBytes + 4));
    EXPECT_TRUE(messages.empty());
}

// The first menu is opened by mouse and chooses the hex view, the second by keyboard and shows the
// new check mark. The texts are compared as one list.
TEST_F(TerminalReceive, TheReceiveBoxMenuOpensByMouseAndKeyboardAndSwitchesTheView) {
    EchoPeer peer;
    peer.start();
    std::vector<std::u16string> texts;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, false);
        // The menu is waited for, not expected at once, since its items can be read only once it
        // is open.
        when([] { return !framework::testing::openMenuItems().empty(); },
             [&] {
                 for (const auto& item : framework::testing::openMenuItems()) texts.push_back(item.text);
                 framework::testing::chooseFromOpenMenu(terminalDialog::ID_VIEW_HEX);
                 // The second menu must be built after the view has changed; otherwise it could
                 // still show the old check mark.
                 when([&t] { return terminal(t).view().kind == ui::ReceiveViewKind::Hex; },
                      [&] {
                          framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, true);
                          when([] { return !framework::testing::openMenuItems().empty(); },
                               [&] {
                                   const auto items = framework::testing::openMenuItems();
                                   // Place 1 is the hex view in the list compared below, so an
                                   // entry put before it moves this index as well.
                                   EXPECT_TRUE(items[1].checked) << "hex is the view";
                                   framework::testing::chooseFromOpenMenu(0);  // closed, no choice
                                   // Disconnects only after the menu has closed, so that the
                                   // window does not end underneath it.
                                   when([] { return framework::testing::openMenuItems().empty(); },
                                        [&t] { click(t, res::IDC_DISCONNECT); });
                               });
                      });
             });
    });
    // Holds the whole menu in order, so an entry added, renamed or moved must be changed here too.
    // One entry exists only where the system is not Windows.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"テキスト表示",
                                                  u"16進ダンプ表示",
                                                  u"時刻を表示",
                                                  u"エスケープシーケンスを解釈",
                                                  u"文字コード",
                                                  u"",
                                                  u"端末画面",
                                                  u"直接入力",
                                                  u"Backspace キーで BS (08) を送る",
                                                  u"フォント…",
                                                  u"",
                                                  u"コピー",
                                                  u"すべて選択",
                                                  u"検索…",
                                                  u"",
                                                  u"受信データを保存…",
                                                  u"ログ記録…",
                                                  u"",
                                                  u"再接続",
                                                  u"自動再接続",
                                                  u"",
#ifndef _WIN32
                                                  u"ポートとして公開",
#endif
                                                  u"ネットワークに公開…",
                                                  u"",
                                                  u"マクロのボタン"}));
    peer.finish();
}

// The window is made larger by 300 and 200 and each control is compared with its first place; then
// a size below the first is asked for and everything must return.
TEST_F(TerminalReceive, TheWindowGrowsWithTheReceiveBoxAndNeverShrinksBelowItsTemplate) {
    EchoPeer peer;
    peer.start();
    using Rect = CDialog::Rect;
    namespace drive = framework::testing;
    const int ids[] = {res::IDC_RECEIVE_BOX, res::IDC_SEND_BOX,   res::IDC_SEND,         res::IDC_CLEAR_RECEIVED,
                       res::IDC_DISCONNECT,  res::IDC_SEND_LABEL, res::IDC_RECEIVE_LABEL};
    std::map<int, Rect> before;
    Rect client{};
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // The first size and places are the measure for both halves of the test, so they are read
        // before anything is resized.
        client = drive::clientRect(t);
        for (int id : ids) before[id] = drive::controlRect(t, id);
        drive::resizeWindow(t, client.width + 300, client.height + 200);
        // A new size may take effect only after the call has returned, so the places are read once
        // the width has arrived.
        when([&t, &client] { return drive::clientRect(t).width == client.width + 300; },
             [&] {
                 auto now = [&t](int id) { return drive::controlRect(t, id); };
                 const Rect box = before[res::IDC_RECEIVE_BOX], send = before[res::IDC_SEND_BOX];
                 // The receive box alone takes the added height. The send box grows in width, the
                 // buttons move right by the same 300, and the labels stay.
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
                     EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= grown.width && r.y + r.height <= grown.height)
                         << id;
                 }
                 drive::resizeWindow(t, client.width - 100, client.height - 100);  // smaller than the template
                 // The width is 300 above the first until the change arrives. The condition also
                 // accepts a width below the first, so a window that shrank too far ends the wait
                 // and fails the check inside.
                 when([&t, &client] { return drive::clientRect(t).width <= client.width; },
                      [&] {
                          EXPECT_EQ(drive::clientRect(t).width, client.width);
                          EXPECT_EQ(drive::clientRect(t).height, client.height);
                          // Compares with the places read at the start, so growing and shrinking
                          // again must not leave a control even one pixel off.
                          for (int id : ids) EXPECT_EQ(drive::controlRect(t, id), before[id]) << id;
                          click(t, res::IDC_DISCONNECT);
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
    peer.finish();
}

// The horizontal bar takes a row of the view: a row wider than the view that leaves sight
// when the bar shows must not hide the bar again (and so on, for ever).
TEST_F(TerminalReceive, ARowWiderThanTheViewAmongShortRowsLeavesTheViewAtRest) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    // lastSight is -1 until the first sample, so that taking the first number of rows is not
    // counted as a change.
    int ticks = 0, changes = 0, lastSight = -1;
    framework::testing::Watch watch;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        const framework::RowView view(t, res::IDC_RECEIVE_BOX);
        // The first row is 40 columns wider than the view and the short ones fill the rest of it.
        // With 20 rows in sight that is one wide row and 19 short ones, so a bar that takes one
        // row pushes the wide row out at the top.
        std::string lines(static_cast<std::size_t>(view.columnsInSight()) + 40, 'w');
        for (int i = 1; i < view.rowsInSight(); ++i) lines += "\r\nshort " + std::to_string(i);
        peer.send(lines + "\r\n");
        when([&t] { return received(t).find(u"short 1") != std::u16string::npos; },
             [&] {
                 // A view that kept showing and hiding its bar would change its number of rows
                 // again and again, which samples 5 ms apart pick up over about half a second.
                 watch = framework::testing::every(5, [&] {
                     const framework::RowView v(t, res::IDC_RECEIVE_BOX);
                     if (v.rowsInSight() != lastSight && lastSight >= 0) ++changes;
                     lastSight = v.rowsInSight();
                     // Up to the hundredth sample the function only counts. Then it stops its own
                     // timer, so the checks below run once.
                     if (++ticks < 100) return;
                     watch.cancel();
                     // One change is natural as the bar appears, and a second is allowed while the
                     // view settles.
                     EXPECT_LE(changes, 2) << "the view keeps laying itself out";
                     // The view must also still take and show new text after it has come to rest.
                     peer.send("after\r\n");
                     when([&t] { return terminal(t).textInSight().find(u"after") != std::u16string::npos; },
                          [&t] { click(t, res::IDC_DISCONNECT); });
                 });
             });
    });
    EXPECT_TRUE(terminalShown);
    // Fewer samples would mean that the window ended before the view had been watched for the full
    // time.
    EXPECT_EQ(ticks, 100);
}

// The encoding belongs to how the history is read and not to what is kept, so bytes that came
// before the switch must read right after it. Sending uses the same encoding.
TEST_F(TerminalReceive, ShiftJisTextShowsRightBeforeAndAfterTheSwitchAndSendsInIt) {
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67";  // 日本語テキスト
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        // The callback has the connection from here on, so the peer can send at once.
        acceptor.join();
        // One character split between two chunks.
        peer.send(sjis.substr(0, 7));
        // The 7 bytes sent first are three characters and the first byte of the fourth. The pause
        // lets them be read as a chunk of their own; without it both parts could arrive together.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.send(sjis.substr(7) + "\r\n");
        // Seven characters of two bytes and the CR LF make 16 bytes. The switch comes only after
        // all of them are in.
        when([&t, &sjis] { return terminal(t).receivedHistory().size() == sjis.size() + 2; },
             [&] {
                 t.command(terminalDialog::ID_ENCODING_SHIFT_JIS);
                 EXPECT_EQ(received(t), u"日本語テキスト\r\n") << "what came before the switch";
                 // Three bytes are one character and half of the next; the other three complete it
                 // and add a third. This time the split is met with the encoding already chosen.
                 peer.send(sjis.substr(0, 3));
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 peer.send(sjis.substr(3, 3));
                 when([&t] { return received(t) == u"日本語テキスト\r\n日本語"; },
                      [&t] {
                          EditBox(t, res::IDC_SEND_BOX).setText(u"日本");
                          click(t, res::IDC_SEND);
                          // The queue must be empty before the disconnect, or the four bytes might
                          // not all reach the peer.
                          when([&t] { return terminal(t).sendPending() == 0; },
                               [&t] { click(t, res::IDC_DISCONNECT); });
                      });
             });
    });
    EXPECT_EQ(peer.readFor(300), sjis.substr(0, 4)) << "sent in Shift_JIS";
}

// Twelve bytes in two sends are read as hex in a narrow and a wide window, then as text with the
// time of arrival in front of each line.
TEST_F(TerminalReceive, HexAndTimeStampViewsShowTheHistoryExactly) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::int64_t firstSent = 0, secondSent = 0;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        // The clock is read just before each send, so a stamp can be no earlier than this, but for
        // the 1 ms allowed below.
        firstSent = nowMs();
        peer.send("one\r\n");
        // Longer than the 250 ms each stamp may be late, so the two ranges cannot overlap and a
        // stamp taken from the wrong send fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        secondSent = nowMs();
        // The length keeps the leading zero byte: two control bytes, three letters and CR LF are
        // 7, and 12 with the first line's 5.
        peer.send(std::string("\0\x01two\r\n", 7));
        when([&t] { return terminal(t).receivedHistory().size() == 12; },
             [&] {
                 t.command(terminalDialog::ID_VIEW_HEX);
                 // At the window's first size every hex row shows whole: fewer bytes a row.
                 const int columns = framework::RowView(t, res::IDC_RECEIVE_BOX).columnsInSight();
                 const std::u16string narrow = received(t);
                 EXPECT_LT(terminal(t).pane().rows().hexBytes(), 16u);
                 // Goes through the rows by their CR LF. The last row has none, so its end is the
                 // end of the text, and stepping 2 past that ends the loop.
                 for (std::size_t a = 0, b; a < narrow.size(); a = b + 2) {
                     b = std::min(narrow.find(u"\r\n", a), narrow.size());
                     EXPECT_LE(b - a, static_cast<std::size_t>(columns)) << platform::utf16ToUtf8(narrow);
                 }
                 // The offset, two spaces, the first byte and a space are 13 characters; 6F is the
                 // "o" of "one".
                 EXPECT_EQ(narrow.substr(0, 13), u"00000000  6F ");
                 // Wider, 16 bytes a row.
                 const CDialog::Rect client = framework::testing::clientRect(t);
                 framework::testing::resizeWindow(t, client.width + 400, client.height);
                 // The 12 bytes now fit in one row of 16, in groups of eight, and the text column
                 // stays in line although four bytes are missing. Bytes that are no printable
                 // characters show as dots.
                 EXPECT_EQ(platform::utf16ToUtf8(received(t)),
                           "00000000  6F 6E 65 0D 0A 00 01 74  77 6F 0D 0A              one....two..");
                 t.command(terminalDialog::ID_ENCODING_UTF8);
                 t.command(terminalDialog::ID_VIEW_TIMES);
                 const std::string shown = platform::utf16ToUtf8(received(t));
                 // The second line begins at the bracket after the first CR LF, so the search
                 // takes all three characters and steps over the two of the break.
                 const std::size_t second = shown.find("\r\n[") + 2;
                 const std::int64_t one = stampTime(shown), two = stampTime(shown.substr(second));
                 EXPECT_GE(one, firstSent - 1);
                 EXPECT_LT(one, firstSent + 250);
                 EXPECT_GE(two, secondSent - 1);
                 EXPECT_LT(two, secondSent + 250);
                 EXPECT_EQ(shown.substr(shown.find("] ") + 2, 5), "one\r\n");
                 // The stamp and the space after it take 26 characters. What follows begins with
                 // the 01 byte, as the zero before it is dropped from the text.
                 EXPECT_EQ(shown.substr(second + 26), "\x01two\r\n") << "the second line";
                 click(t, res::IDC_DISCONNECT);
             });
    });
    EXPECT_TRUE(terminalShown);
}

// A device's colour codes, read as the user asks from the receive box's menu: the rows show
// each line as a terminal leaves it, the colours are drawn, and off again the bytes show.
TEST_F(TerminalReceive, EscapeSequencesReadFromTheMenuShowLinesInColour) {
    // The log has coloured text, a progress line written over itself and a sequence split between
    // two sends. It is read raw, then with sequences applied, then raw again.
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        const std::string log = "\x1b[31mRED RED RED\x1b[0m plain\r\n 10%\r 50%\r100%\r\nab\x1b[";
        peer.send(log);
        peer.send("1mc\x1b[m\r\n");  // a sequence cut between two chunks
        // Counts pixels near the palette's red before the sequences are applied, so that the red
        // found later can only come from them.
        EXPECT_EQ(framework::testing::pixelsNearColour(t, res::IDC_RECEIVE_BOX, vt::paletteRgb(1)), 0);
        // The first send has 48 bytes and the second 8. Waiting for 56 makes sure the split
        // sequence is complete.
        when([&t] { return terminal(t).receivedHistory().size() == 56; },
             [&] {
                 framework::testing::openContextMenu(t, res::IDC_RECEIVE_BOX, false);
                 when([] { return !framework::testing::openMenuItems().empty(); },
                      [&] {
                          framework::testing::chooseFromOpenMenu(terminalDialog::ID_VIEW_ESCAPES);
                          when([&t] { return terminal(t).view().escapes; },
                               [&] {
                                   // Each CR goes back to the start of the row, so " 10%" and "
                                   // 50%" are written over by the equally long "100%". The split
                                   // sequence leaves only the "c" that follows it.
                                   EXPECT_EQ(received(t), u"RED RED RED plain\r\n100%\r\nabc\r\n");
                                   EXPECT_GT(
                                       framework::testing::pixelsNearColour(t, res::IDC_RECEIVE_BOX, vt::paletteRgb(1)),
                                       20)
                                       << "red drawn";
                                   t.command(terminalDialog::ID_VIEW_ESCAPES);
                                   // The six characters are the escape, "[31m" and the "R" after
                                   // it: the history still held the sequence, and only the way of
                                   // showing it had changed.
                                   EXPECT_EQ(received(t).substr(0, 6), u"\x1b[31mR");
                                   click(t, res::IDC_DISCONNECT);
                               });
                      });
             });
    });
    EXPECT_TRUE(terminalShown);
}

}  // namespace terminal_tests

namespace terminal_tests {

// The view reaches the whole history: scrolled back to the first line it holds still while
// lines arrive, a selection over 1 MB of rows copies exactly, and back at the end it follows
// again.
TEST_F(TerminalReceive, TheViewReachesTheWholeHistoryHoldsStillScrolledBackAndCopiesExactly) {
    // Scrolls to the top, lets a line arrive, copies all the first lines and returns to the end,
    // checking each time whether the view follows.
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    constexpr int kLines = 100'000;
    std::string lines;
    // Counting from 1,000,000 gives every number seven digits, so each line has the same length:
    // 12 characters and CR LF.
    for (int i = 0; i < kLines; ++i) lines += "line " + std::to_string(1'000'000 + i) + "\r\n";  // 14 bytes
    std::u16string copied, expected;
    // Starts at 1 and not 0, so that the expected 0 shows it was really read. The two flags below
    // also start opposite to what is expected.
    std::uint64_t topWhileArriving = 1;
    bool followedWhileBack = true, followsAgain = false;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send(lines);
        when([&t] { return terminal(t).rowCount() == std::uint64_t(kLines); },
             [&] {
                 framework::RowView view(t, res::IDC_RECEIVE_BOX);
                 view.scrollTo(0);
                 peer.send("more\r\n");
                 // Waits until the new line has become a row; read earlier, the top row would
                 // prove nothing about staying in place.
                 when([&t] { return terminal(t).rowCount() == std::uint64_t(kLines) + 1; },
                      [&] {
                          framework::RowView view(t, res::IDC_RECEIVE_BOX);
                          topWhileArriving = view.topRow();
                          followedWhileBack = view.followsEnd();
                          // From the start of the first line to place 12 of the last, which is
                          // behind its last character. The last CR LF is therefore outside the
                          // selection, which is why the sizes below differ by 2.
                          view.select({0, 0}, {kLines - 1, 12});
                          t.command(terminalDialog::ID_COPY);  // made a slice at a time
                          // The clipboard is read only when the copy has ended, since a copy of
                          // this size is still being made after the command returns.
                          when([&t] { return !terminal(t).pane().copying(); },
                               [&] {
                                   copied = framework::testing::clipboardText();
                                   framework::RowView(t, res::IDC_RECEIVE_BOX).scrollToEnd();
                                   peer.send("last\r\n");
                                   // Both late lines must be in sight at the bottom, so the view
                                   // has really moved to the end and not merely set its flag.
                                   when([&t] { return terminal(t).textInSight().ends_with(u"more\r\nlast"); },
                                        [&] {
                                            followsAgain = framework::RowView(t, res::IDC_RECEIVE_BOX).followsEnd();
                                            click(t, res::IDC_DISCONNECT);
                                        });
                               });
                      });
             });
    });
    EXPECT_EQ(topWhileArriving, 0u) << "the view stays where the user put it";
    EXPECT_FALSE(followedWhileBack);
    const std::u16string all = platform::utf8ToUtf16(lines);
    EXPECT_EQ(copied.size(), all.size() - 2);
    EXPECT_TRUE(copied == all.substr(0, all.size() - 2)) << "the copy holds every row selected, exactly";
    EXPECT_TRUE(followsAgain);
    EXPECT_TRUE(messages.empty());
}

// The view from the keyboard, after 50 MB: Ctrl+Home reaches the first line and holds it
// while lines arrive, with the note that more arrived; Shift+Down selects, Ctrl+C copies it;
// Ctrl+End follows the end again and the note goes.
TEST_F(TerminalReceive, TheKeyboardReachesTheFirstLineAndTheViewSaysMoreArrived) {
    using framework::kCtrl;
    using framework::kShift;
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    constexpr int kLines = 3'600'000;  // 14 bytes each: 50 MB
    std::string lines;
    // Room for all the lines is taken at once, so that the string is not moved again and again
    // while it grows to 50 MB.
    lines.reserve(kLines * 14);
    for (int i = 0; i < kLines; ++i) lines += "line " + std::to_string(1'000'000 + i) + "\r\n";
    std::uint64_t topAfterHome = 1, topAfterArrival = 1;
    bool noteAtEnd = true, noteWhileBack = false, noteAfterEnd = true, followsAfterEnd = false;
    std::u16string copied;
    // Declared outside the callback so that it can be joined after the window has ended, whatever
    // way it ended.
    std::thread sender;  // 50 MB is more than the connection holds: sent beside the window
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        sender = std::thread([&] { peer.send(lines); });
        when([&t] { return terminal(t).rowCount() == std::uint64_t(kLines); },
             [&] {
                 // Every line is in, so the sender is done or about to be. Joining it here also
                 // keeps its send apart from the one made below.
                 sender.join();
                 // The view has followed the end all along, so nothing has arrived out of sight
                 // and no note is due.
                 noteAtEnd = framework::RowView(t, res::IDC_RECEIVE_BOX).showsArrivalNote();
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::Home, kCtrl);
                 when([&t] { return framework::RowView(t, res::IDC_RECEIVE_BOX).topRow() == 0; },
                      [&] {
                          // The wait has just seen the top row at 0. The value was 1 before, so a
                          // key that had no effect fails the check below.
                          topAfterHome = 0;
                          peer.send("more\r\n");
                          when([&t] { return terminal(t).rowCount() == std::uint64_t(kLines) + 1; },
                               [&] {
                                   const framework::RowView view(t, res::IDC_RECEIVE_BOX);
                                   topAfterArrival = view.topRow();
                                   noteWhileBack = view.showsArrivalNote();
                                   // Two steps down from the start of the first line end at the
                                   // start of the third, so both lines are selected with their CR
                                   // LF.
                                   pressKey(t, res::IDC_RECEIVE_BOX, Key::Down, kShift);
                                   pressKey(t, res::IDC_RECEIVE_BOX, Key::Down, kShift);
                                   pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl);
                                   // Waits for this test's own first line, as the clipboard may
                                   // still hold something else when the key returns.
                                   when([] { return framework::testing::clipboardText().starts_with(u"line 1000000"); },
                                        [&] {
                                            copied = framework::testing::clipboardText();
                                            pressKey(t, res::IDC_RECEIVE_BOX, Key::End, kCtrl);
                                            when(
                                                [&t] {
                                                    return framework::RowView(t, res::IDC_RECEIVE_BOX).followsEnd();
                                                },
                                                [&] {
                                                    followsAfterEnd = true;
                                                    noteAfterEnd =
                                                        framework::RowView(t, res::IDC_RECEIVE_BOX).showsArrivalNote();
                                                    click(t, res::IDC_DISCONNECT);
                                                });
                                        });
                               });
                      });
             });
    });
    // Still joinable when the window ended before all lines had arrived; a std::thread destroyed
    // in that state would end the whole test program.
    if (sender.joinable()) sender.join();
    EXPECT_FALSE(noteAtEnd);
    EXPECT_EQ(topAfterHome, 0u);
    EXPECT_EQ(topAfterArrival, 0u) << "the view stays at the first line";
    EXPECT_TRUE(noteWhileBack) << "and says more arrived";
    EXPECT_EQ(copied, u"line 1000000\r\nline 1000001\r\n");
    EXPECT_TRUE(followsAfterEnd);
    EXPECT_FALSE(noteAfterEnd);
    EXPECT_TRUE(messages.empty());
}

// The mouse in the view: a double-click takes a word, a drag takes what it passes over,
// Shift+click reaches from where the selection started; each copies as shown.
TEST_F(TerminalReceive, TheMouseSelectsAWordADragAndAShiftClickAndEachCopiesAsShown) {
    using framework::RowPoint;
    using framework::testing::Mouse;
    namespace drive = framework::testing;
    // Uses three short lines and three ways to select. Each selection is waited for by its exact
    // ends before it is copied, so a wrong place shows apart from a wrong copy.
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::vector<std::u16string> copies;
    // The button on a character of a row: on its left half (the place before it), or with
    // `after` on its right half (the place after it).
    auto at = [](CDialog& t, Mouse action, int row, int column, bool after = false, unsigned modifiers = 0) {
        const framework::RowView view(t, res::IDC_RECEIVE_BOX);
        const int w = view.characterWidth();
        // A quarter of the character's width is nearer its left edge, three quarters nearer its
        // right. With a width of 8, column 5 gives 42 pixels past the margin, or 46 with `after`,
        // which is place 6. The height is the middle of the row.
        drive::mouse(t, res::IDC_RECEIVE_BOX, action,
                     framework::RowView::kLeftMargin + column * w + (after ? 3 * w / 4 : w / 4),
                     row * view.rowHeight() + view.rowHeight() / 2, modifiers);
    };
    // The clipboard is read straight after the command, without a wait, so these short copies must
    // be complete when it returns.
    auto copy = [&copies](CDialog& t) {
        t.command(terminalDialog::ID_COPY);
        copies.push_back(framework::testing::clipboardText());
    };
    // Makes a condition for `when`, which is asked after this function has returned. It therefore
    // copies both ends and keeps the dialog's address, not a reference to a parameter.
    auto selectionIs = [](CDialog& t, RowPoint a, RowPoint b) {
        return [w = &t, a, b] { return framework::RowView(*w, res::IDC_RECEIVE_BOX).selection() == std::pair{a, b}; };
    };
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send("alpha beta_gamma delta\r\nsecond line\r\nthird\r\n");
        when([&t] { return terminal(t).rowCount() == 3; },
             [&] {
                 // Column 9 is the first "a" of "beta_gamma". The word runs from place 6 to 16, so
                 // the underscore belongs to it and the spaces do not.
                 at(t, Mouse::DoubleClick, 0, 9);
                 when(selectionIs(t, {0, 6}, {0, 16}), [&] {
                     copy(t);
                     at(t, Mouse::Press, 0, 0);
                     // A move on the way, so that the drag passes through more than its two ends;
                     // the selection must follow to the last place and not stay here.
                     at(t, Mouse::MoveHeld, 1, 3);
                     // The right half of column 5 is place 6, behind the "d" of "second". The
                     // release comes at the same point.
                     at(t, Mouse::MoveHeld, 1, 5, true);
                     at(t, Mouse::Release, 1, 5, true);
                     when(selectionIs(t, {0, 0}, {1, 6}), [&] {
                         copy(t);
                         // A plain click first sets the new start at row 1, place 2, in place of
                         // the drag's selection. The click with Shift then moves only the other
                         // end.
                         at(t, Mouse::Press, 1, 2);
                         at(t, Mouse::Release, 1, 2);
                         at(t, Mouse::Press, 2, 4, true, framework::kShift);
                         at(t, Mouse::Release, 2, 4, true, framework::kShift);
                         when(selectionIs(t, {1, 2}, {2, 5}), [&] {
                             copy(t);
                             click(t, res::IDC_DISCONNECT);
                         });
                     });
                 });
             });
    });
    EXPECT_EQ(copies,
              (std::vector<std::u16string>{u"beta_gamma", u"alpha beta_gamma delta\r\nsecond", u"cond line\r\nthird"}));
    EXPECT_TRUE(messages.empty());
}

// Ctrl+A and Ctrl+C: everything the view has, as shown; a selection larger than a copy
// takes gives its message and leaves the clipboard as it was.
TEST_F(TerminalReceive, ASelectionTooLargeForACopySaysSoAndCopiesNothing) {
    using framework::kCtrl;
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    // Lowers the limit to 100 for this test, so that a refusal can be had with one row of 200
    // characters.
    ScopedHook<std::size_t> smallCopies{ui::ReceivePane::longestCopy, 100};
    std::u16string small, afterRefusal;
    std::vector<int> messagesAfterRefusal;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send("short line\r\n");
        when([&t] { return terminal(t).rowCount() == 1; },
             [&] {
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::A, kCtrl);
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl);
                 // Ctrl+A takes the row without the break that ends it, so the copy has the ten
                 // characters only.
                 when([] { return framework::testing::clipboardText() == u"short line"; },
                      [&] {
                          small = framework::testing::clipboardText();
                          // With the first row still there, everything selected is now more than
                          // 200 characters, twice what the limit allows.
                          peer.send(std::string(200, 'x') + "\r\n");
                          when([&t] { return terminal(t).rowCount() == 2; },
                               [&] {
                                   pressKey(t, res::IDC_RECEIVE_BOX, Key::A, kCtrl);
                                   pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl);
                                   when([&] { return !messages.empty(); },
                                        [&] {
                                            // Both are read at the moment of the refusal, because
                                            // the rest of the test puts new text on the clipboard.
                                            messagesAfterRefusal = messages;
                                            afterRefusal = framework::testing::clipboardText();
                                            // 99 characters of three bytes each: as many
                                            // bytes as a refusal before the copy would
                                            // count, and the copy fits.
                                            click(t, res::IDC_CLEAR_RECEIVED);
                                            t.command(terminalDialog::ID_ENCODING_UTF8);  // not the system's
                                            std::string wide;
                                            // One character of three bytes in UTF-8, which is a
                                            // single unit in the clipboard's UTF-16. The history
                                            // gets 297 bytes and the copy has 99 units, one below
                                            // the limit.
                                            for (int i = 0; i < 99; ++i) wide += "\xE3\x81\x82";
                                            peer.send(wide);
                                            when(
                                                [&t] {
                                                    // The clear has emptied the history, so 297 counts
                                                    // the new bytes alone. The row must be there too, or
                                                    // Ctrl+A would have nothing to select.
                                                    return terminal(t).receivedHistory().size() == 297 &&
                                                           terminal(t).rowCount() == 1;
                                                },
                                                [&t] {
                                                    pressKey(t, res::IDC_RECEIVE_BOX, Key::A, kCtrl);
                                                    pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl);
                                                    when(
                                                        [] { return framework::testing::clipboardText().size() == 99; },
                                                        [&t] { click(t, res::IDC_DISCONNECT); });
                                                });
                                        });
                               });
                      });
             });
    });
    EXPECT_EQ(small, u"short line");
    EXPECT_EQ(messagesAfterRefusal, std::vector<int>{res::IDS_SELECTION_TOO_LARGE});
    EXPECT_EQ(afterRefusal, u"short line") << "the clipboard as it was";
    EXPECT_EQ(framework::testing::clipboardText(), std::u16string(99, u'\u3042'));
}

// Work the rows or a copy wait on is said in the view's top right corner, with how far it
// has come, and the note goes once it is done: the rows of a new view counted over 2
// million short lines, then a filter looking through them, every one a match, then a copy
// of 50,000 of them, which reaches the clipboard whole; a clear ends a copy unmade.
TEST_F(TerminalReceive, CountingFilteringAndCopyingALongHistorySayHowFarTheyAreAndTheNoteGoes) {
    // Shows the note without its usual delay, so that work which ends quickly is seen as well.
    ScopedHook<std::chrono::milliseconds> atOnce{ui::ReceivePane::progressAfter, std::chrono::milliseconds(0)};
    // Work in several slices however fast the machine.
    ScopedHook<std::chrono::milliseconds> shortSlices{ui::ReceivePane::workSlice, std::chrono::milliseconds(1)};
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    // Each line is "x" and a line feed, so the 2 million lines are only 4 MB: many rows to count
    // at little cost in bytes.
    constexpr std::uint64_t kLines = 2'000'000, kCopied = 50'000;
    std::string lines;
    for (std::uint64_t i = 0; i < kLines; ++i) lines += "x\n";
    std::vector<std::u16string> seen, counting, filtering, copying;
    // Starts as "?" so that the empty note expected at the end can only come from the step that
    // reads it.
    std::u16string noteAtEnd = u"?", copied;
    bool copyEnded = false;
    framework::testing::Watch sampling;
    std::thread sender;  // more than the connection holds: sent beside the window
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        const ui::ReceivePane& pane = terminal(t).pane();
        auto note = [&t] { return framework::RowView(t, res::IDC_RECEIVE_BOX).progressNote(); };
        // Keeps a note only when it differs from the last one kept, so each list is the course of
        // the work and not one entry for every 2 ms.
        sampling = framework::testing::every(2, [&seen, note] {
            if (seen.empty() || seen.back() != note()) seen.push_back(note());
        });
        sender = std::thread([&] { peer.send(lines); });
        runSteps(std::vector<Step>{
            {[&, note] {
                 // All bytes in, all rows counted and no note left: only then is the view at rest,
                 // and what is seen next belongs to the next piece of work.
                 return pane.history().size() == lines.size() && pane.rows().count() == kLines && note().empty();
             },
             [&, note] {
                 // Drops the notes seen while the lines arrived, so the list holds those of the
                 // recount that the time stamps cause.
                 seen.clear();
                 t.command(terminalDialog::ID_VIEW_TIMES);
             }},
            {[&, note] { return pane.rows().count() == kLines && note().empty(); },
             [&, note] {
                 counting = seen;
                 seen.clear();
                 t.command(terminalDialog::ID_FIND);
                 // Every line holds an "x", so the filtered view has as many rows as the whole one
                 // and the next step can wait for the same number.
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"x");
                 click(t, res::IDC_FIND_FILTER);
             }},
            {[&, note] { return pane.rowCount() == kLines && note().empty(); },
             [&, note] {
                 filtering = seen;
                 seen.clear();
                 // The second click takes the filter off again, so the rows selected next are
                 // those of the full view.
                 click(t, res::IDC_FIND_FILTER);
                 // Ends at the start of row 50,000, counted from 0. That makes 50,000 whole rows
                 // with their breaks and nothing of the row after them.
                 framework::RowView(t, res::IDC_RECEIVE_BOX).select({0, 0}, {kCopied, 0});
                 t.command(terminalDialog::ID_COPY);
             }},
            {[&, note] { return !pane.copying() && note().empty(); },
             [&, note] {
                 copying = seen;
                 noteAtEnd = note();
                 // Stopped before the second copy, so that the notes of the copy ended below are
                 // not sampled.
                 sampling.cancel();
                 copied = framework::testing::clipboardText();
                 t.command(terminalDialog::ID_COPY);
                 // Comes right after the command, while the copy is still being made; the clear
                 // must end it before it reaches the clipboard.
                 click(t, res::IDC_CLEAR_RECEIVED);
                 copyEnded = !pane.copying();
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    if (sender.joinable()) sender.join();
    // Each note says what the rows wait on and how far it is, in whole percent that only grow.
    auto check = [](const std::vector<std::u16string>& notes, int textId) {
        // Starts below 0, so that a first note of 0 percent is accepted.
        int last = -1, shown = 0;
        for (const std::u16string& n : notes) {
            // An empty note means that nothing is waited on at that moment, so it is neither
            // counted nor read as a number.
            if (n.empty()) continue;
            ++shown;
            const std::u16string start = ui::text(textId) + u" ";
            // The form is checked before the number is cut out: on any other text the lengths
            // below would be wrong and stoi could throw.
            ASSERT_TRUE(n.starts_with(start) && n.ends_with(u"%")) << platform::utf16ToUtf8(n);
            // Takes what stands between the text with its space and the percent sign. With "42%"
            // left after the start, the length is 3 - 1 = 2, giving "42".
            const int percent = std::stoi(platform::utf16ToUtf8(n.substr(start.size(), n.size() - start.size() - 1)));
            EXPECT_GE(percent, last);
            // Finished work shows no note, so 100 percent must never be seen.
            EXPECT_LT(percent, 100);
            last = percent;
        }
        // The list holds no two equal notes in a row, so more than one means that the number moved
        // while the work went on.
        EXPECT_GT(shown, 1) << "the note follows the work";
    };
    check(counting, res::IDS_COUNTING_ROWS);
    check(filtering, res::IDS_FILTERING);
    check(copying, res::IDS_COPYING);
    EXPECT_EQ(noteAtEnd, u"");
    // Every row selected, each its stamp and x, joined with CR LF (the last row selected
    // up to its start).
    std::size_t breaks = 0;
    // Counts row ends and goes on 3 characters further each time, past the match. The stamps
    // differ from row to row, so the whole text is not compared.
    for (std::size_t at = copied.find(u"x\r\n"); at != std::u16string::npos; at = copied.find(u"x\r\n", at + 3))
        ++breaks;
    EXPECT_EQ(breaks, kCopied);
    // The last row selected adds only its break: had part of the row after it been taken, the text
    // would end in a piece of a stamp.
    EXPECT_TRUE(copied.ends_with(u"x\r\n"));
    EXPECT_TRUE(copyEnded);
    // The clear came during the second copy, so the clipboard must still hold the first one.
    EXPECT_EQ(framework::testing::clipboardText(), copied) << "a copy ended unmade leaves the clipboard as it was";
}

}  // namespace terminal_tests
