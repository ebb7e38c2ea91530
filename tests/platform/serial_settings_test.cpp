// The line settings as the command line and the settings window read them.
#include "platform/serial_settings.h"

#include <gtest/gtest.h>

using namespace platform;

// Checks the line settings as values and as text: the defaults, framings read and written back,
// and the readers of speeds and flow control names. The readers give an empty result for text they
// refuse, so it must be tested before use. Parity is itself optional: unset keeps what the port
// has, which differs from Parity::None even though both are written as N.
TEST(SerialSettings, TheDefaultIsTheProgramsOwnLine) {
    const SerialSettings s;
    EXPECT_EQ(s.baud, 115200u);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_FALSE(s.parity) << "the port's own parity scheme is kept";
    EXPECT_EQ(s.stopBits, StopBits::One);
    EXPECT_EQ(s.flow, FlowControl::None);
    EXPECT_EQ(framingText(s), "8N1");
}

TEST(SerialSettings, FramingsReadAndWriteBack) {
    struct Case {
        const char* text;
        int dataBits;
        Parity parity;
        StopBits stop;
    };
    // The stop bits allowed depend on the data bits: 5N1.5 and 8O2 are read here, while 5N2 and
    // 8N1.5 are refused below.
    const Case good[] = {
        {"8N1", 8, Parity::None, StopBits::One},  {"7E1", 7, Parity::Even, StopBits::One},
        {"8O2", 8, Parity::Odd, StopBits::Two},   {"6M1", 6, Parity::Mark, StopBits::One},
        {"8S1", 8, Parity::Space, StopBits::One}, {"5N1.5", 5, Parity::None, StopBits::OneAndHalf},
        {"5E1", 5, Parity::Even, StopBits::One},
    };
    for (const Case& c : good) {
        const auto s = parseFraming(c.text, {});
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->dataBits, c.dataBits) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->stopBits, c.stop) << c.text;
        EXPECT_EQ(s->baud, 115200u) << "the speed is not the framing's";
        EXPECT_EQ(framingText(*s), c.text);
    }
    for (const char* bad : {"", "8N", "9N1", "4N1", "8X1", "8N3", "8N1.5", "5N2", "8N1 ", "8n1x", "N81"})
        EXPECT_FALSE(parseFraming(bad, {})) << bad;
}

TEST(SerialSettings, SpeedsAndFlowControl) {
    EXPECT_EQ(parseSpeed(u"9600"), 9600u);
    EXPECT_EQ(parseSpeed(u" 250000 "), 250000u);
    EXPECT_EQ(parseSpeed(u"4294967295"), 4294967295u);
    EXPECT_EQ(parseSpeed(u"\uFF11\uFF11\uFF15\uFF12\uFF10\uFF10"), 115200u);  // full width
    EXPECT_EQ(parseSpeed(u"\u3000\uFF19\uFF16\uFF10\uFF10 "), 9600u);
    // 4294967296 is one more than 32 bits hold, and 18446744073709551617 is 2^64 + 1, which would
    // wrap to 1 in a 64-bit sum. U+FF10 is a full-width zero, refused like 0, and U+FF1A is the
    // character right after the full-width nine.
    for (const char16_t* bad : {u"", u"0", u"-9600", u"96OO", u"4294967296", u"99999999999", u"18446744073709551617",
                                u"9600.5", u"1e6", u"  ", u"\uFF10", u"\uFF1A"})
        EXPECT_FALSE(parseSpeed(bad));
    EXPECT_EQ(parseFlow("none"), FlowControl::None);
    EXPECT_EQ(parseFlow("rtscts"), FlowControl::RtsCts);
    EXPECT_EQ(parseFlow("xonxoff"), FlowControl::XonXoff);
    EXPECT_FALSE(parseFlow("RTS"));
    // A speed of 0 can still be set directly, without parseSpeed, so isValid has to refuse it too.
    SerialSettings none;
    none.baud = 0;
    EXPECT_FALSE(isValid(none));
}
