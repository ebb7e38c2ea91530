// The send history and a send box's walk through it; the menu's label of a send.
#include <gtest/gtest.h>

#include "ui/terminal/send_history.h"
#include "ui/terminal/terminal_menus.h"

namespace {

// Drives one walk over a history that it shares with direct remember calls: sends go into the
// history, and the walk reads them back by pointer, with null meaning there is nowhere further to
// go.
TEST(SendHistory, KeepsTheLastHundredSendsOnceEachAndTheWalkComesBackToWhatWasTyped) {
    ui::SendHistory history;
    ui::SendHistoryWalk walk(history);
    EXPECT_EQ(walk.older(u"typed"), nullptr) << "nothing sent yet";
    for (const char16_t* text : {u"a", u"", u"b", u"b", u"c"}) history.remember(text);
    EXPECT_EQ(history.sends(), (std::deque<std::u16string>{u"a", u"b", u"c"}))
        << "no empty send, no repeat of the newest";
    EXPECT_EQ(walk.newer(), nullptr) << "not walking";
    std::vector<std::u16string> seen;
    for (const std::u16string* s; (s = walk.older(u"typed"));) seen.push_back(*s);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"c", u"b", u"a"})) << "newest first, no further than the oldest";
    // The null that ended the loop left the walk on the oldest send, a, so the next newer one is
    // b.
    EXPECT_EQ(*walk.newer(), u"b");
    EXPECT_EQ(*walk.newer(), u"c");
    EXPECT_EQ(*walk.newer(), u"typed") << "after the newest, what was being typed";
    EXPECT_EQ(walk.newer(), nullptr);
    EXPECT_EQ(*walk.older(u"again"), u"c") << "a new walk starts at the newest";
    // Without this the walk would still stand on c, and the next older send would be b.
    walk.end();
    EXPECT_EQ(*walk.older(u"x"), u"c");

    // Letters repeat after 26 sends, so the counter as a last character keeps all 150 texts
    // distinct.
    for (int i = 0; i < 150; ++i) history.remember(u"send " + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(i));
    EXPECT_EQ(history.sends().size(), ui::SendHistory::kMost);
    EXPECT_EQ(history.sends().back(), u"send " + std::u16string(1, char16_t(u'A' + 149 % 26)) + char16_t(149));

    // A pasted file is sent, not kept: a hundred of them would hold gigabytes for the run.
    const std::u16string longest(ui::SendHistory::kLongest, u'x');
    history.remember(longest);
    // One character over the limit drops the whole send, so the newest stays as it was.
    history.remember(longest + u"y");
    EXPECT_EQ(history.sends().back(), longest);
    EXPECT_EQ(history.sends().size(), ui::SendHistory::kMost);
}

TEST(SendHistory, TheMenuShowsASendOnOneLineAndCutsItShort) {
    EXPECT_EQ(ui::recentSendLabel(u"AT"), u"AT");
    // A CR LF pair gives one mark, and so does a lone CR.
    EXPECT_EQ(ui::recentSendLabel(u"AT\r\nATZ\r"), u"AT↵ATZ↵");
    EXPECT_EQ(ui::recentSendLabel(u"a\nb"), u"a↵b");
    EXPECT_EQ(ui::recentSendLabel(std::u16string(40, u'x')), std::u16string(40, u'x'));
    // The mark comes on top of the 40 characters kept, making 41.
    EXPECT_EQ(ui::recentSendLabel(std::u16string(41, u'x')), std::u16string(40, u'x') + u"…");
}

}  // namespace
