// The send box's text as it goes out: line breaks as chosen, hex as bytes.
#include "ui/terminal/send_text.h"

#include <gtest/gtest.h>

using ui::bytesFromHex;
using ui::LineBreak;
using ui::withLineBreaks;

TEST(SendText, LineBreaksAsChosen) {
    const std::u16string box = u"a\r\nb\r\n\r\nc";  // a lone CR or LF typed in stays as it is
    EXPECT_EQ(withLineBreaks(box, LineBreak::CrLf), box);
    EXPECT_EQ(withLineBreaks(box, LineBreak::Cr), u"a\rb\r\rc");
    EXPECT_EQ(withLineBreaks(box, LineBreak::Lf), u"a\nb\n\nc");
    EXPECT_EQ(withLineBreaks(u"x\ry\nz\r", LineBreak::Lf), u"x\ry\nz\r");
}

TEST(SendText, HexSpellsBytesOrNothing) {
    const std::pair<std::u16string, std::optional<std::string>> cases[] = {
        {u"48 65 6C 0D 0A", std::string("Hel\r\n")},
        {u"48656c", std::string("Hel")},
        {u"0x48,0x65\r\n\t6c", std::string("Hel")},
        {u"0 a ff", std::string("\x00\x0a\xff", 3)},
        {u"", std::string()},
        {u"   ", std::string()},
        {u"48 6G", std::nullopt},
        {u"486", std::nullopt},  // a run of digits in pairs only
        {u"0x", std::nullopt},
        {u"hello", std::nullopt},
        {u"48 ６５", std::nullopt},  // full-width digits are not hex
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(bytesFromHex(text), bytes) << std::string(text.begin(), text.end());
}
