// The line settings in the terms of Linux terminals, on the settings themselves: what a
// pseudo-terminal cannot hold (data bits, parity) is checked here. Built without
// <termios.h>, whose names clash with termios2's.
#include <gtest/gtest.h>

#include "platform/termios_settings.h"

using namespace platform;

// Checks how line settings become termios2 flags and how a read-back is judged, all on structures
// in memory with no terminal opened. applyLineSettings changes the speed, framing and flow bits of
// whatever the structure held, and lineSpeed and holdsLine read the result. This first case starts
// from flags that differ from the default line, so a bit wrongly left alone shows. Unset parity
// leaves the three parity flags as they were, while a parity that is set, Parity::None included,
// replaces them.
TEST(TermiosLine, TheDefaultKeepsTheParitySchemeAndTurnsTheRestOff) {
    termios2 t{};
    t.c_cflag = PARENB | PARODD | CMSPAR | CRTSCTS | CSTOPB | CS7 | B1200;  // a port left so
    t.c_iflag = INPCK | IXON | IXOFF | ICRNL | ISTRIP;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_oflag = OPOST;
    applyLineSettings(t, {});
    EXPECT_EQ(t.c_cflag & CBAUD, static_cast<unsigned>(B115200));
    EXPECT_EQ(lineSpeed(t), 115200u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<unsigned>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<unsigned>(PARENB | PARODD | CMSPAR));
    EXPECT_FALSE(t.c_cflag & (CSTOPB | CRTSCTS));
    EXPECT_EQ(t.c_iflag, 0u);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST(TermiosLine, EachFramingAndSpeedInTheTermsOfTheSystem) {
    struct Case {
        const char* framing;
        std::uint32_t baud;
        unsigned speedCode, size, parity;
        bool stopBit;
    };
    // 14400 and 250000 have no speed code of their own, so the code is BOTHER and c_ospeed carries
    // the number. Mark and space parity are CMSPAR with and without PARODD. CSTOPB means 1.5 stop
    // bits with CS5 and two with CS7.
    const Case cases[] = {
        {"8N1", 9600, B9600, CS8, 0, false},
        {"7E1", 14400, BOTHER, CS7, PARENB, false},
        {"7O2", 250000, BOTHER, CS7, PARENB | PARODD, true},
        {"6M1", 921600, B921600, CS6, PARENB | PARODD | CMSPAR, false},
        {"8S1", 300, B300, CS8, PARENB | CMSPAR, false},
        {"5N1.5", 75, B75, CS5, 0, true},
    };
    for (const Case& c : cases) {
        SerialSettings s = *parseFraming(c.framing, {});
        s.baud = c.baud;
        termios2 t{};
        // All parity flags start on, so 8N1 passes only if Parity::None clears them.
        t.c_cflag = PARENB | PARODD | CMSPAR;
        applyLineSettings(t, s);
        EXPECT_EQ(t.c_cflag & CBAUD, c.speedCode) << c.framing;
        // Zero in the input speed bits is B0, which Linux takes as the same speed as the output.
        EXPECT_EQ((t.c_cflag >> IBSHIFT) & CBAUD, 0u) << "the input speed follows the output speed";
        EXPECT_EQ(t.c_ospeed, c.baud) << c.framing;
        EXPECT_EQ(lineSpeed(t), c.baud) << c.framing;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.framing;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.framing;
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.stopBit) << c.framing;
        EXPECT_FALSE(t.c_iflag & INPCK) << "a damaged byte is kept as it came";
    }
}

TEST(TermiosLine, AReadBackHoldsTheLineOnlyWithTheSameFramingAndASpeedWithinThreePercent) {
    SerialSettings s;
    s.baud = 250000;
    termios2 asked{};
    applyLineSettings(asked, s);
    termios2 held = asked;
    EXPECT_TRUE(holdsLine(asked, held));
    // 245000 is 2 percent below 250000 and still holds; 240000 is 4 percent below and does not.
    held.c_ospeed = 245000;  // what a driver could make of it
    EXPECT_TRUE(holdsLine(asked, held));
    held.c_ospeed = 240000;
    EXPECT_FALSE(holdsLine(asked, held));
    held = asked;
    // c_ospeed still says 250000 here, so a comparison of that field alone would miss the change:
    // the code B9600 has to count.
    held.c_cflag = (held.c_cflag & ~CBAUD) | B9600;  // fallen back
    EXPECT_FALSE(holdsLine(asked, held));
    held = asked;
    held.c_cflag = (held.c_cflag & ~CSIZE) | CS7;
    EXPECT_FALSE(holdsLine(asked, held));
    held = asked;
    held.c_iflag |= IXON;
    EXPECT_FALSE(holdsLine(asked, held));
}
