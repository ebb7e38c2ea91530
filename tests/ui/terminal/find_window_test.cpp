// The receive view's find bar, its filter and the view's keys, driven as the user drives
// them: Ctrl+F, typing, Enter, F3, Shift+F3, the check boxes, Escape, Ctrl+C; Ctrl+Home,
// Shift+Down and Ctrl+End in the view.
#include "terminal_fixture.h"

namespace terminal_tests {

// Adds nothing to the shared fixture; it gives the find tests a suite name of their own.
class TerminalFind : public TerminalWindow {};

namespace {

using framework::kCtrl;
using framework::kShift;
using framework::RowPoint;
using framework::RowView;

// Holds either a position such as "1 / 3" or a message such as the one for nothing found, so steps
// can wait on both in the same way.
std::u16string countShown(CDialog& t) { return t.GetItemText(res::IDC_FIND_COUNT); }

// Gives an empty string when the view has nothing selected, which the escape test below relies on.
std::u16string selected(CDialog& t) {
    std::u16string text;
    RowView(t, res::IDC_RECEIVE_BOX).selectedText(text, 1 << 20);
    return text;
}

// The rows of the view that the find marks, among all the view has.
std::vector<std::uint64_t> markedRows(CDialog& t) {
    // The range asked for is the pane's whole row count, not the part in sight. One entry is taken
    // per mark, so a row with two marks would be listed twice.
    const ui::ReceivePane& pane = terminal(t).pane();
    std::vector<std::uint64_t> rows;
    for (const framework::RowMark& m : pane.marks(0, static_cast<std::size_t>(pane.rowCount()))) rows.push_back(m.row);
    return rows;
}

}  // namespace

// What is found and how it shows: a match split between two chunks, either case or the
// case given, bytes in hex, a Shift_JIS character whose second byte reads as "A" (not a
// match), nothing found; the count and which match; marks; Escape leaves the match selected
// for Ctrl+C.
TEST_F(TerminalFind, FindGoesFromMatchToMatchCountsThemAndLeavesTheLastSelected) {
    LoopbackPeer peer(links::kTcpPort);
    // accept() waits on its own thread because this one goes on to run the window; the callback
    // joins it before it sends, so the link is up by then.
    std::thread acceptor([&] { peer.accept(); });
    std::vector<std::u16string> counts, selections;
    std::vector<std::uint64_t> marked;
    std::u16string copied;
    // Both start as the opposite of what is expected, so a run that stops before the Escape step
    // fails.
    bool barOpenAfterEscape = true, windowOpenAfterEscape = false;
    // The count shown is this; what the bar shows is noted.
    auto counted = [](CDialog& t, std::u16string expected) {
        // The returned condition is called after counted() has returned, so it holds the dialog's
        // address and its own copy of the expected text.
        return [window = &t, expected] { return countShown(*window) == expected; };
    };
    // Count and selection are noted together, so entries with the same index in the two lists
    // belong to the same moment.
    auto note = [&](CDialog& t) {
        counts.push_back(countShown(t));
        selections.push_back(selected(t));
    };
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        // The word ERROR is cut after ERR, and the pause below lets the first part arrive as a
        // chunk of its own. Without it both sends could be read as one and the split would go
        // untested.
        peer.send("boot\r\nOK 1\r\nERR");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The literal is broken before the A because a hex escape takes as many hex digits as
        // follow: \x41A would be read as one number. The two sends make 15 + 23 = 38 bytes, the
        // size the first step waits for.
        peer.send(
            "OR x\r\nok 2\r\n\x83\x41"
            "A\r\nOK 3\r\n");
        // Each step waits for its condition and then acts, so a condition checks the result of the
        // action before it. The order matters: check boxes, encoding and find text carry over from
        // step to step.
        runSteps({
            {[&t] { return terminal(t).receivedHistory().size() == 38; },
             [&t] { pressKey(t, res::IDC_RECEIVE_BOX, Key::F, kCtrl); }},
            {[&t] { return t.IsItemVisible(res::IDC_FIND_TEXT); }, [&t] { typeText(t, res::IDC_FIND_TEXT, u"OK"); }},
            {counted(t, u"1 / 3"),
             [&] {
                 // What shows is noted before the next key is pressed, since that key moves the
                 // match on.
                 note(t);
                 // Taken while OK still matches in either case: rows counted from 0, the matches
                 // are in "OK 1" (1), "ok 2" (3) and "OK 3" (5).
                 marked = markedRows(t);
                 // Enter in the find box goes to match 2, and F3 to match 3 and then round to 1.
                 // Shift+F3 from 1 goes round the other way, to 3. Matching case then drops "ok
                 // 2", so the same place in row 5 becomes "2 / 2".
                 pressKey(t, res::IDC_FIND_TEXT, Key::Return);
             }},
            {counted(t, u"2 / 3"), [&] { note(t), pressKey(t, 0, Key::F3); }},
            {counted(t, u"3 / 3"), [&] { note(t), pressKey(t, 0, Key::F3); }},
            {counted(t, u"1 / 3"), [&] { note(t), pressKey(t, 0, Key::F3, kShift); }},
            {counted(t, u"3 / 3"), [&] { note(t), click(t, res::IDC_FIND_CASE); }},
            {counted(t, u"2 / 2"), [&] { note(t), EditBox(t, res::IDC_FIND_TEXT).setText(u"ERROR"); }},
            {counted(t, u"1 / 1"),
             [&] {
                 note(t);
                 click(t, res::IDC_FIND_HEX);
                 // These bytes are CR LF and "ok", so the match runs over a row's end. The count
                 // was "1 / 1" for ERROR too; the next condition therefore also waits for the
                 // selection to change.
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"0D 0A 6F 6B");
             }},
            {[&t] { return countShown(t) == u"1 / 1" && selected(t) != u"ERROR"; },
             [&] {
                 note(t);
                 // 6Z is not a byte in hex. The message takes the place of the count, and the
                 // selection of the previous match stays, which is why "\r\nok" is expected twice.
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"0D 0A 6Z");
             }},
            {counted(t, ui::text(res::IDS_FIND_NOT_HEX)),
             [&] {
                 note(t);
                 // Hex goes off before the letter is set, so that A is read as text. In Shift_JIS
                 // 83 41 is one character, so its 41 must not match and the A after it is the
                 // single match.
                 click(t, res::IDC_FIND_HEX);
                 t.command(terminalDialog::ID_ENCODING_SHIFT_JIS);
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"A");
             }},
            {counted(t, u"1 / 1"), [&] { note(t), EditBox(t, res::IDC_FIND_TEXT).setText(u"WARN"); }},
            {counted(t, ui::text(res::IDS_NOT_FOUND)),
             [&] { note(t), EditBox(t, res::IDC_FIND_TEXT).setText(u"ERROR"); }},
            {counted(t, u"1 / 1"), [&t] { pressKey(t, res::IDC_FIND_TEXT, Key::Escape); }},
            {[&t] { return !t.IsItemVisible(res::IDC_FIND_TEXT); },
             [&] {
                 barOpenAfterEscape = false;
                 windowOpenAfterEscape = t.IsWindowVisible();
                 // Only the selection is noted, as the bar is closed. That makes selections one
                 // entry longer than counts.
                 selections.push_back(selected(t));
                 // The key goes to the view and not to the find box, since it is the view's
                 // selection that must reach the clipboard.
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::C, kCtrl);
             }},
            {[] { return framework::testing::clipboardText() == u"ERROR"; },
             [&] {
                 copied = framework::testing::clipboardText();
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(counts, (std::vector<std::u16string>{u"1 / 3", u"2 / 3", u"3 / 3", u"1 / 3", u"3 / 3", u"2 / 2", u"1 / 1",
                                                   u"1 / 1", ui::text(res::IDS_FIND_NOT_HEX), u"1 / 1",
                                                   ui::text(res::IDS_NOT_FOUND)}));
    // Entries 9 and 10 are both A, counting from 0: when WARN is not found, the earlier match
    // stays selected.
    EXPECT_EQ(selections, (std::vector<std::u16string>{u"OK", u"ok", u"OK", u"OK", u"OK", u"OK", u"ERROR",
                                                       u"\r\nok" /* the row's end, then the next row */, u"\r\nok",
                                                       u"A", u"A", u"ERROR"}));
    EXPECT_EQ(marked, (std::vector<std::uint64_t>{1, 3, 5})) << "every match in sight is marked";
    EXPECT_FALSE(barOpenAfterEscape);
    EXPECT_TRUE(windowOpenAfterEscape) << "Escape closes the bar, not the window";
    EXPECT_EQ(copied, u"ERROR");
    EXPECT_TRUE(messages.empty());
}

// Reading escape sequences, a find and the filter skip them: a word coloured in pieces is
// found, selected and marked as it reads, the text of a sequence is not, a text a CR
// overwrote is still found and its row shown; with 16進 the raw bytes are found as before.
TEST_F(TerminalFind, ReadingEscapesFindAndFilterSkipTheSequences) {
    // The same start as in the test above: the peer listens before the window connects, and the
    // join in the callback comes before the first send.
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    std::vector<std::u16string> counts, selections, filtered;
    std::vector<std::uint64_t> marked;
    auto counted = [](CDialog& t, std::u16string expected) {
        return [window = &t, expected] { return countShown(*window) == expected; };
    };
    auto note = [&](CDialog& t) {
        counts.push_back(countShown(t));
        selections.push_back(selected(t));
    };
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        const std::string log = "boot\r\n\x1b[1mER\x1b[31mR\x1b[0mOR 7\r\nok\r\n 10%\r100%\r\n";
        peer.send(log);
        // The first condition copies the size, because log belongs to the callback and must not be
        // needed once that has returned.
        runSteps({
            {[&t, size = log.size()] { return terminal(t).receivedHistory().size() == size; },
             [&t] {
                 t.command(terminalDialog::ID_VIEW_ESCAPES);
                 pressKey(t, res::IDC_RECEIVE_BOX, Key::F, kCtrl);
             }},
            {[&t] { return t.IsItemVisible(res::IDC_FIND_TEXT); }, [&t] { typeText(t, res::IDC_FIND_TEXT, u"ERROR"); }},
            {counted(t, u"1 / 1"),
             [&] {
                 note(t);
                 marked = markedRows(t);
                 // 31m stands only inside a colour sequence, so it must not be found while
                 // sequences are read. The selection stays on ERROR from the find before.
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"31m");
             }},
            {counted(t, ui::text(res::IDS_NOT_FOUND)),
             [&] { note(t), EditBox(t, res::IDC_FIND_TEXT).setText(u"10%"); }},
            {counted(t, u"1 / 1"),
             [&] {
                 // The match for 10% counts as "1 / 1" but selects nothing, as its text no longer
                 // shows. This gives the empty entry in selections.
                 note(t);
                 click(t, res::IDC_FIND_FILTER);
             }},
            {[&t] { return terminal(t).pane().rowCount() == 1; },
             [&] {
                 // The row is kept for its overwritten 10% yet reads as it shows now, 100%.
                 filtered.push_back(received(t));
                 // The filter shows one row before and after this change, so the next condition
                 // compares the row's text as well as the row count.
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"ERROR");
             }},
            {[&t] { return terminal(t).pane().rowCount() == 1 && received(t) == u"ERROR 7\r\n"; },
             [&] {
                 filtered.push_back(received(t));
                 // Filter off and hex on: the same 31m that was not found as text is now looked
                 // for in the raw bytes, where the sequence holds it once.
                 click(t, res::IDC_FIND_FILTER);
                 click(t, res::IDC_FIND_HEX);
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"33 31 6D");  // 31m
             }},
            {counted(t, u"1 / 1"),
             [&] {
                 // The selection is left out here, so counts ends with four entries and selections
                 // with three.
                 counts.push_back(countShown(t));
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(counts, (std::vector<std::u16string>{u"1 / 1", ui::text(res::IDS_NOT_FOUND), u"1 / 1", u"1 / 1"}));
    EXPECT_EQ(selections, (std::vector<std::u16string>{u"ERROR", u"ERROR", u""}))
        << "the match as it reads; a text overwritten selects nothing of what shows";
    EXPECT_EQ(marked, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(filtered, (std::vector<std::u16string>{u"100%\r\n", u"ERROR 7\r\n"}));
    EXPECT_TRUE(messages.empty());
}

// What a find stops at and what it counts agree: matches without overlap, each with its
// own number; a match only at a character's start however long the line; a character the
// view's encoding cannot hold matches nothing; a find text longer than 32,767 characters
// is taken whole.
TEST_F(TerminalFind, FindStopsAtEachMatchItCountsAndOnlyAtWhatTheHistoryHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        // The menu command that sets the view's encoding, passed straight to command() in the
        // steps.
        int encoding;
        std::u16string text;
        std::vector<std::u16string> counts;  // after the find, then after each F3
        std::vector<std::size_t> columns;    // where each stop selects, in the first row
    };
    std::string kanji;
    // Each character is 88 9F, so the second byte of one and the first of the next give 9F 88,
    // which reads as U+6C55. That find must fail at such a place, however far into the line it is.
    // As pairs, 3000 characters give 1500 matches, the second at column 2.
    for (int i = 0; i < 3000; ++i) kanji += "\x88\x9F";  // 亜 in Shift_JIS
    const std::u16string notFound = ui::text(res::IDS_NOT_FOUND);
    // In "aaaa" the matches of "aa" start at 0 and 2, not at 1, and a further F3 goes round to 0.
    // In "ababa" the second "aba" overlaps the first, so there is one. "? ?" would match if a
    // character Latin-1 lacks were turned into a question mark. The 40,000 signs exceed the 33,000
    // received, so they cannot match; cut to 32,767 they would.
    const std::vector<Case> cases = {
        {"no overlap", "aaaa", terminalDialog::ID_ENCODING_UTF8, u"aa", {u"1 / 2", u"2 / 2", u"1 / 2"}, {0, 2, 0}},
        {"a run", "-----", terminalDialog::ID_ENCODING_UTF8, u"--", {u"1 / 2", u"2 / 2", u"1 / 2"}, {0, 2, 0}},
        {"one, not two", "ababa", terminalDialog::ID_ENCODING_UTF8, u"aba", {u"1 / 1", u"1 / 1"}, {0, 0}},
        {"inside characters of a long line", kanji, terminalDialog::ID_ENCODING_SHIFT_JIS, u"\u6C55", {notFound}, {}},
        {"at characters of a long line",
         kanji,
         terminalDialog::ID_ENCODING_SHIFT_JIS,
         u"\u4E9C\u4E9C",
         {u"1 / 1500", u"2 / 1500"},
         {0, 2}},
        {"not in the view's encoding", "? ?", terminalDialog::ID_ENCODING_LATIN1, u"\u65E5", {notFound}, {}},
        {"longer than 32,767",
         std::string(33000, '='),
         terminalDialog::ID_ENCODING_UTF8,
         std::u16string(40000, u'='),
         {notFound},
         {}},
    };
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    // Sized for all the cases beforehand, because the steps write by index; a case whose steps did
    // not run leaves an empty entry that fails the comparison.
    std::vector<std::vector<std::u16string>> counts(cases.size());
    std::vector<std::vector<std::size_t>> columns(cases.size());
    std::vector<std::size_t> textKept(cases.size());
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        // Opened once: the bar stays open through the cases, and the steps change just its text.
        t.command(terminalDialog::ID_FIND);
        std::vector<Step> steps;
        for (std::size_t k = 0; k < cases.size(); ++k) {
            // The steps run later and keep a reference to this element, which holds because cases
            // is const and outlives runTerminal. The index k is copied instead, as it changes with
            // the loop.
            const Case& c = cases[k];
            // No wait is needed: the step before, if there is one, was the last stop of the
            // previous case. Clearing comes before sending, so that the history's size counts this
            // case's bytes alone.
            steps.push_back({[] { return true; },
                             [&t, &peer, &c] {
                                 click(t, res::IDC_CLEAR_RECEIVED);
                                 // The old text is emptied so that it finds nothing in the bytes
                                 // about to arrive.
                                 EditBox(t, res::IDC_FIND_TEXT).setText(u"");
                                 peer.send(c.bytes);
                             }});
            steps.push_back({[&t, &c] { return terminal(t).receivedHistory().size() == c.bytes.size(); },
                             [&t, &c, &textKept, k] {
                                 t.command(c.encoding);  // the rows of all that arrived, in the case's view
                                 RowView(t, res::IDC_RECEIVE_BOX).scrollTo(0);  // finds go from the top in sight
                                 // Blanked before the new text is set: the next step then waits
                                 // for a count made by this find and cannot take the previous
                                 // case's for it.
                                 t.SetItemText(res::IDC_FIND_COUNT, u"");
                                 EditBox(t, res::IDC_FIND_TEXT).setText(c.text);
                                 // Read back from the box, so a limit on the length of its text
                                 // shows here: the last case must keep 40,000 characters.
                                 textKept[k] = EditBox(t, res::IDC_FIND_TEXT).text().size();
                             }});
            // One step per expected stop: the first sees the result of setting the text, the
            // others the result of an F3.
            for (std::size_t i = 0; i < c.counts.size(); ++i)
                steps.push_back({[&t, &c, i] { return countShown(t) == c.counts[i]; },
                                 [&t, &c, &counts, &columns, k, i] {
                                     counts[k].push_back(countShown(t));
                                     // Cases that find nothing list no columns, and then no
                                     // selection is read.
                                     if (!c.columns.empty())
                                         columns[k].push_back(
                                             RowView(t, res::IDC_RECEIVE_BOX).selection().first.column);
                                     if (i + 1 == c.counts.size()) return;
                                     // Needed where the count repeats: for "ababa" it is "1 / 1"
                                     // both times, and without the blank the second wait would be
                                     // met before F3 had done anything.
                                     t.SetItemText(res::IDC_FIND_COUNT, u"");
                                     pressKey(t, 0, Key::F3);
                                 }});
        }
        steps.push_back({[] { return true; }, [&t] { click(t, res::IDC_DISCONNECT); }});
        runSteps(std::move(steps));
    });
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(counts[k], cases[k].counts) << cases[k].name;
        EXPECT_EQ(columns[k], cases[k].columns) << cases[k].name;
        EXPECT_EQ(textKept[k], cases[k].text.size()) << cases[k].name;
    }
}

// The filter under a flood: every row it shows, at every moment, is a line that holds the
// text (rows were drawn blank while the rows counted lagged behind the filter).
TEST_F(TerminalFind, TheFilterShowsOnlyMatchingRowsAllThroughAFlood) {
    std::string flood;
    // One line in ten matches: those whose number ends in 3. The text grows until it reaches a
    // fifth of kFloodBytes.
    for (std::size_t i = 0; flood.size() < kFloodBytes / 5; ++i)
        flood +=
            (i % 10 == 3 ? "line " + std::to_string(i) + " ERROR here\r\n" : "line " + std::to_string(i) + " fine\r\n");
    LoopbackPeer peer(links::kTcpPort);
    // Accepting and sending run beside the window, so rows arrive while the filter is set and
    // sampled. The callback does not join this thread; the join comes after the run.
    std::thread sender([&] {
        if (peer.accept()) peer.send(flood);
    });
    int samples = 0, bad = 0;
    std::u16string firstBad;
    framework::testing::Watch sampling;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        t.command(terminalDialog::ID_FIND);
        EditBox(t, res::IDC_FIND_TEXT).setText(u"ERROR");
        click(t, res::IDC_FIND_FILTER);
        // Every 5 ms the rows in sight are asked for as the view would draw them, by its own top
        // row and height. This catches a state that lasts only a moment and would be gone at the
        // end.
        sampling = framework::testing::every(5, [&] {
            ++samples;
            const ui::ReceivePane& pane = terminal(t).pane();
            const RowView view(t, res::IDC_RECEIVE_BOX);
            // A blank row counts as bad too, since it lacks the text. The first bad row is kept
            // for the failure message.
            for (const std::u16string& row : pane.rows(view.topRow(), static_cast<std::size_t>(view.rowsInSight())))
                if (row.find(u"ERROR") == std::u16string::npos && bad++ == 0) firstBad = row;
        });
        // Two waits follow each other: first for the last byte to be received, then for the filter
        // to catch up with it.
        when([&t, &flood] { return terminal(t).receivedHistory().size() == flood.size(); },
             [&] {
                 const auto in = std::chrono::steady_clock::now();
                 when(
                     [&t, in] {
                         // reach() equal to the history's size means the rows have been worked out
                         // to its end. The further 300 ms keep the sampling going over the settled
                         // view.
                         return terminal(t).pane().rows().reach() == terminal(t).receivedHistory().size() &&
                                std::chrono::steady_clock::now() - in > std::chrono::milliseconds(300);
                     },
                     [&] {
                         // The sampling uses the dialog, so it ends before the disconnect that
                         // finishes the run.
                         sampling.cancel();
                         click(t, res::IDC_DISCONNECT);
                     });
             });
    });
    sender.join();
    // Without samples the check for bad rows would pass with nothing looked at.
    EXPECT_GT(samples, 5);
    EXPECT_EQ(bad, 0) << "first: " << platform::utf16ToUtf8(firstBad);
}

// The filter: only the lines that hold the text, with their time stamps, kept up as lines
// arrive (one of them split between two chunks); off, the whole history again with the
// match in sight.
TEST_F(TerminalFind, TheFilterShowsTheLinesThatHoldTheTextAndKeepsUpWithArrivals) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread acceptor([&] { peer.accept(); });
    // The range leaves out its end, and a number divisible by 100 gives an ERROR line. So lines(0,
    // 2000) holds 20 matches and lines(2000, 2300) three more.
    auto lines = [](int from, int to) {
        std::string out;
        for (int i = from; i < to; ++i) out += "line " + std::to_string(i) + (i % 100 == 0 ? " ERROR\r\n" : " ok\r\n");
        return out;
    };
    std::uint64_t shownWhenOn = 0, shownAfterArrivals = 0, shownAfterSplit = 0, allRows = 0, rowsWhenOff = 0;
    std::u16string inSight, selectedWhenOff;
    bool matchInSightWhenOff = false;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        acceptor.join();
        peer.send(lines(0, 2000));
        const ui::ReceivePane& pane = terminal(t).pane();
        runSteps({
            {[&t] { return terminal(t).rowCount() == 2000; },
             [&t] {
                 t.command(terminalDialog::ID_VIEW_TIMES);
                 RowView(t, res::IDC_RECEIVE_BOX).scrollTo(500);
                 t.command(terminalDialog::ID_FIND);
                 EditBox(t, res::IDC_FIND_TEXT).setText(u"ERROR");
             }},
            {[&t] { return countShown(t) == u"6 / 20"; }, [&t] { click(t, res::IDC_FIND_FILTER); }},
            {[&pane] { return pane.rowCount() == 20; },
             [&] {
                 shownWhenOn = pane.rowCount();
                 // Taken while the filter is on; the rows are checked one by one after the run.
                 inSight = terminal(t).textInSight();
                 peer.send(lines(2000, 2300));
             }},
            {[&pane] { return pane.rowCount() == 23; },
             [&] {
                 shownAfterArrivals = pane.rowCount();
                 // No line break and no whole match yet: the row may be shown once OR has come in
                 // the second chunk, which the pause keeps apart from this one.
                 peer.send("line 2300 ERR");
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                 peer.send("OR\r\n");
             }},
            {[&pane] { return pane.rowCount() == 24; },
             [&] {
                 shownAfterSplit = pane.rowCount();
                 // The terminal's own row count covers the whole history even while the filter is
                 // on; the pane's count covers what the filter lets through. With the filter off
                 // the two must agree.
                 allRows = terminal(t).rowCount();
                 click(t, res::IDC_FIND_FILTER);
                 // Read in the same step as the click, with no wait between, so turning the filter
                 // off has to take effect at once.
                 rowsWhenOff = pane.rowCount();
                 selectedWhenOff = selected(t);
                 const RowView view(t, res::IDC_RECEIVE_BOX);
                 // With the filter off, rows are numbered over the whole history and line n is row
                 // n. The match chosen at the start must therefore be on row 500, and that row
                 // within the rows in sight.
                 const std::uint64_t row = view.selection().first.row;
                 matchInSightWhenOff = row == 500 && view.topRow() <= row &&
                                       row < view.topRow() + static_cast<std::uint64_t>(view.rowsInSight());
                 click(t, res::IDC_DISCONNECT);
             }},
        });
    });
    EXPECT_EQ(shownWhenOn, 20u);
    const std::string shown = platform::utf16ToUtf8(inSight);
    // An empty text would skip the loop below and leave the rows unchecked.
    EXPECT_FALSE(shown.empty());
    for (std::size_t a = 0, b; a < shown.size(); a = b + 2) {
        // The last row may have no line break: find() then gives npos, and min() turns it into the
        // text's end, which also ends the loop.
        b = std::min(shown.find("\r\n", a), shown.size());
        const std::string row = shown.substr(a, b - a);
        // substr() is used so that an empty row compares unequal and fails the check, where
        // indexing its first character would not tell.
        EXPECT_EQ(row.substr(0, 1), "[") << row << ": with its time stamp";
        EXPECT_TRUE(row.ends_with(" ERROR")) << row;
    }
    EXPECT_EQ(shownAfterArrivals, 23u) << "the filter keeps up as lines arrive";
    EXPECT_EQ(shownAfterSplit, 24u) << "a line whose match came in two chunks";
    EXPECT_EQ(rowsWhenOff, allRows);
    // The selection made before the filter went on is still there after the arrivals and the
    // switch back.
    EXPECT_EQ(selectedWhenOff, u"ERROR");
    EXPECT_TRUE(matchInSightWhenOff) << "off, the whole history with the match in sight";
    EXPECT_TRUE(messages.empty());
}

}  // namespace terminal_tests
