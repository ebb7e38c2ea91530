// The receive box's text: a rendering applied to it, and its bound in whole lines.
#include "ui/terminal/receive_box.h"

#include <gtest/gtest.h>

// Each case works on a fresh copy of the box, because applyRendering edits it in place. With
// replaces set, whatever follows the last line break gives way to the text; without it the text
// goes on at the end.
TEST(ReceiveBox, ARenderingIsAppendedOrReplacesTheUnfinishedLine) {
    const struct {
        std::u16string box, text;
        bool replaces;
        std::u16string after;
    } cases[] = {
        {u"one\r\ntw", u"o\r\n", false, u"one\r\ntwo\r\n"},
        {u"one\r\n00 01", u"00 01 02\r\n", true, u"one\r\n00 01 02\r\n"},
        {u"00 01", u"00 01 02", true, u"00 01 02"},  // no line break yet: the whole box
        {u"one\r\n", u"two", true, u"one\r\ntwo"},   // the last line is empty
        {u"", u"", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string box = c.box;
        ui::applyRendering(box, c.text, c.replaces);
        EXPECT_EQ(box, c.after);
    }
}

// A cut is the number of characters to take off the front and the number of lines they make up.
// For aaaa, bb, cc with a bound of 8, the 12 characters lose aaaa and its break, {6, 1}, leaving
// 6.
TEST(ReceiveBox, TheBoundLeavesWholeLinesFromTheFront) {
    using Cut = std::pair<std::size_t, std::size_t>;
    const struct {
        const char* what;
        std::u16string box;
        std::size_t lines, chars;
        Cut cut;
    } cases[] = {
        {"within both", u"a\r\nb\r\nc", 3, 100, {0, 0}},
        {"one line too many", u"a\r\nb\r\nc\r\nd", 3, 100, {3, 1}},
        {"an ended last line counts as a line", u"a\r\nb\r\nc\r\n", 3, 100, {3, 1}},
        {"too many characters", u"aaaa\r\nbb\r\ncc", 3, 8, {6, 1}},
        {"characters: as many lines as it takes", u"aaaa\r\nbbbb\r\ncc", 3, 3, {12, 2}},
        {"one long line stays whole", std::u16string(50, u'x'), 3, 10, {0, 0}},
        {"empty", u"", 1, 1, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::excessFront(c.box, c.lines, c.chars), c.cut) << c.what;
}
