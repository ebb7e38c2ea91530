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
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(bytesFromHex(text), bytes) << std::string(text.begin(), text.end());
}

// The whole rule, from the box's text and the send options to the bytes on the wire.
TEST(SendText, BytesToSendFromTheBoxAndItsOptions) {
    using platform::TextEncoding;
    const auto linkBytes = [](std::u16string_view text) {  // the link's own encoding, marked
        return "link:" + std::string(text.begin(), text.end());
    };
    const ui::SendOptions crlf, cr{LineBreak::Cr}, lf{LineBreak::Lf}, hex{LineBreak::Lf, false, true};
    const struct {
        const char* what;
        std::u16string box;
        bool enter;
        ui::SendOptions options;
        TextEncoding encoding;
        std::optional<std::string> bytes;
    } cases[] = {
        {"the button sends the box as it is", u"a\r\nb", false, crlf, TextEncoding::System, "link:a\r\nb"},
        {"CR", u"a\r\nb", false, cr, TextEncoding::System, "link:a\rb"},
        {"LF", u"a\r\nb", false, lf, TextEncoding::System, "link:a\nb"},
        {"Enter adds a line break", u"hi", true, crlf, TextEncoding::System, "link:hi\r\n"},
        {"Enter's line break as chosen", u"one\r\ntwo", true, lf, TextEncoding::System, "link:one\ntwo\n"},
        {"Enter in an empty box sends a line break", u"", true, cr, TextEncoding::System, "link:\r"},
        {"an encoding chosen", u"日本\r\n", false, crlf, TextEncoding::ShiftJis, "\x93\xfa\x96\x7b\r\n"},
        {"UTF-8 chosen", u"é", true, lf, TextEncoding::Utf8, "\xc3\xa9\n"},
        {"hex", u"48 65 6C 0D 0A", false, hex, TextEncoding::System, std::string("Hel\r\n")},
        {"hex adds no line break", u"48", true, hex, TextEncoding::ShiftJis, std::string("H")},
        {"hex that spells no bytes", u"48 6G", false, hex, TextEncoding::System, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::bytesToSend(c.box, c.enter, c.options, c.encoding, linkBytes), c.bytes) << c.what;
}
