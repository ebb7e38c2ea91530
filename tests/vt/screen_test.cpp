// The terminal screen: a table of byte streams against the screen they leave (each row's
// text, the cursor), the replies to the device's queries, the modes the keys depend on, the
// lines counted off the top, and a resize that keeps the cells. (The screen against another
// emulator, on recordings of real programs, is in tests/vt/against_tmux.sh.)
#include "vt/screen.h"

#include <gtest/gtest.h>

#include "text.h"

namespace {

using vt_tests::decode;

// The rows joined with '|', their blank ends left out, and the cursor as "@row,column".
std::string shown(const vt::Screen& s) {
    std::string out;
    for (int r = 0; r < s.rows(); ++r) {
        if (r > 0) out += '|';
        for (char16_t c : s.rowText(r)) out += vt_tests::utf8(c);
    }
    return out + "@" + std::to_string(s.cursor().row) + "," + std::to_string(s.cursor().column);
}

TEST(Screen, LeavesTheScreenAFullScreenProgramDrew) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"text and line breaks", "ab\r\ncd", "ab|cd||@1,2"},
        {"LF alone keeps the column", "ab\ncd", "ab|  cd||@1,4"},
        {"the last column waits to wrap", "abcde", "abcde|||@0,4"},
        {"and wraps with the next character", "abcdef", "abcde|f||@1,1"},
        {"a CR at the last column does not wrap", "abcde\rX", "Xbcde|||@0,1"},
        {"scrolls at the bottom", "1\r\n2\r\n3\r\n4\r\n5", "2|3|4|5@3,1"},
        {"cursor addressing", "\x1b[2;3Hx\x1b[Hy", "y|  x||@0,1"},
        {"relative moves stop at the edges", "\x1b[10Bx\x1b[10Ay\x1b[10Dz", "zy|||x@0,1"},
        {"erase below and to the line's end", "aaaaa\r\nbbbbb\r\nccccc\x1b[2;3H\x1b[J", "aaaaa|bb||@1,2"},
        {"erase above", "aaaaa\r\nbbbbb\x1b[2;3H\x1b[1J", "|   bb||@1,2"},
        {"erase the line's start", "abcde\x1b[3G\x1b[1K", "   de|||@0,2"},
        {"erase characters", "abcde\x1b[2G\x1b[2X", "a  de|||@0,1"},
        {"insert and delete characters", "abcde\x1b[2G\x1b[2@\x1b[4G\x1b[P", "a  c|||@0,3"},
        {"a scroll region scrolls alone", "top\x1b[2;3r\x1b[3;1Hx\ny\nz", "top| y|  z|@2,3"},
        {"insert and delete lines", "1\r\n2\r\n3\r\n4\x1b[2H\x1b[L\x1b[4H\x1b[M", "1||2|@3,0"},
        {"reverse index at the top scrolls down", "a\x1b[H\x1bMb", "b|a||@0,1"},
        {"save and restore the cursor",
         "\x1b[2;2H\x1b"
         "7\x1b[4;4Hx\x1b"
         "8y",
         "| y||   x@1,2"},
        {"the alternate screen and back", "main\x1b[?1049h\x1b[Halt\x1b[?1049lX", "mainX|||@0,4"},
        {"origin mode addresses the region", "\x1b[2;3r\x1b[?6h\x1b[1;1Hx", "|x||@1,1"},
        {"no tab stop before the last column; stops set and cleared", "\tx\x1b[3g\r\x1b[2C\x1bH\r\ty", "  y x|||@0,3"},
        {"line drawing", "\x1b(0lqk\x1b(Bx", "┌─┐x|||@0,4"},
        {"line drawing through SO and SI", "\x1b)0\x0eq\x0fq", "─q|||@0,2"},
        {"a wide character takes two cells", "日本", "日本|||@0,4"},
        {"a wide character at the last column goes on the next line", "abcd日", "abcd|日||@1,2"},
        {"a combining mark stays with its character", "e\xcc\x81x", "e\xcc\x81x|||@0,2"},
        {"overwriting half of a wide character clears it", "日\x1b[1Gx", "x|||@0,1"},
        {"insert mode", "abc\x1b[1G\x1b[4hX\x1b[4l", "Xabc|||@0,1"},
        {"no auto-wrap", "\x1b[?7labcdefg", "abcdg|||@0,4"},
        {"repeat the last character", "x\x1b[3b", "xxxx|||@0,4"},
        {"a full reset",
         "abc\x1b[2;3r\x1b"
         "c",
         "|||@0,0"},
        {"DECALN fills the screen", "\x1b#8", "EEEEE|EEEEE|EEEEE|EEEEE@0,0"},
        // vttest's autowrap screen, as xterm does it: waiting to wrap at the last column,
        // BS goes back from it and a tab reaches it again.
        {"BS from a character waiting to wrap", "abcde\b x", "abc x|||@0,4"},
        {"tab to the last column and wrap from it", "ab\b\b\t\tX\x1b[2;2H\bY", "ab  X|Y||@1,1"},
        {"80 or 132 columns clears and homes", "abc\x1b[2;3r\x1b[?3lx", "x|||@0,1"},
    };
    for (const Case& c : cases) {
        vt::Screen s(5, 4);
        s.feed(decode(c.in));
        EXPECT_EQ(shown(s), c.out) << c.what;
    }
}

TEST(Screen, PensRepliesModesAndTheLinesOffTheTop) {
    vt::Screen s(10, 3);
    s.feed(decode("\x1b[31;1mred\x1b[0m \x1b[44m  \x1b[K"));
    const auto runs = s.rowRuns(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].pen.foreground, vt::Color::indexed(1));
    EXPECT_TRUE(runs[0].pen.attributes & vt::kBold);
    EXPECT_EQ(runs[2].pen.background, vt::Color::indexed(4)) << "erased in the current background";
    EXPECT_EQ(s.rowText(0).size(), 10u) << "a coloured blank end is drawn";
    // Queries.
    s.feed(decode("\x1b[2;5H\x1b[6n\x1b[5n\x1b[c\x1b[>c"));
    EXPECT_EQ(s.takeReplies(), "\x1b[2;5R\x1b[0n\x1b[?62;22c\x1b[>0;10;0c");
    EXPECT_EQ(s.takeReplies(), "");
    s.feed(decode("\x1b[2;3r\x1b[?6h\x1b[6n"));
    EXPECT_EQ(s.takeReplies(), "\x1b[1;1R") << "in origin mode, from the region's top";
    // The modes the keys need.
    s.feed(decode("\x1b[?1h\x1b=\x1b[?2004h\x1b[?25l\x1b]2;title\x07"));
    EXPECT_TRUE(s.applicationCursor());
    EXPECT_TRUE(s.applicationKeypad());
    EXPECT_TRUE(s.bracketedPaste());
    EXPECT_FALSE(s.cursor().visible);
    EXPECT_EQ(s.title(), U"title");
    // Lines off the top of the whole main screen are counted; in a region or the
    // alternate screen they are not.
    vt::Screen count(10, 3);
    count.feed(decode("1\r\n2\r\n3\r\n4\r\n5"));
    EXPECT_EQ(count.scrolledOff(), 2u);
    count.feed(decode("\x1b[1;2r\x1b[2H\n\n\x1b[r\x1b[?1049h\n\n\n\n\x1b[?1049l"));
    EXPECT_EQ(count.scrolledOff(), 2u);
}

TEST(Screen, AResizeKeepsTheCellsAndTheCursorInSight) {
    vt::Screen s(6, 4);
    s.feed(decode("one\r\ntwo\r\nthree\r\nfour"));
    s.resize(4, 2);  // narrower and shorter: the rows above the cursor go off the top
    EXPECT_EQ(shown(s), "thre|four@1,3");
    EXPECT_EQ(s.scrolledOff(), 2u);
    s.resize(8, 3);
    EXPECT_EQ(shown(s), "thre|four|@1,3") << "nothing comes back, nothing is reflowed";
    s.feed(decode("\tx"));
    EXPECT_EQ(shown(s), "thre|four   x|@1,7") << "no stop in the new columns: the last one; x waits to wrap";
}

}  // namespace
