// The serial line's settings on pseudo-terminals: each reaches the port (read back from
// the device side), a port left at odd settings is brought to the program's line, and a
// setting the port refuses leaves its line as it was. A pseudo-terminal holds any speed,
// stop bits and flow control, but always 8 data bits without parity (the kernel clears
// the rest), and so refuses other framings; termios_line_test.cpp checks those.
#include <gtest/gtest.h>
#include <termios.h>

#include "link/serial_link.h"
#include "link_fixtures.h"
#include "port_lines.h"

using namespace links;
using platform::FlowControl;
using platform::Parity;
using platform::SerialSettings;
using platform::StopBits;
using testing_support::lineSeenAt;
using testing_support::PtyDevice;

namespace {

using RecordedLink = testing_support::RecordedLink<SerialLink>;

SerialSettings line(std::uint32_t baud, const char* framing, FlowControl flow = FlowControl::None) {
    SerialSettings s = *platform::parseFraming(framing, {});
    s.baud = baud;
    s.flow = flow;
    return s;
}

// What the device side must see of `s`.
void expectLine(int fd, const SerialSettings& s, const std::string& what) {
    SCOPED_TRACE(what);
    const testing_support::LineSeen seen = lineSeenAt(fd);
    EXPECT_EQ(seen.speed, s.baud);
    static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
    EXPECT_EQ(seen.controlFlags & CSIZE, kSizes[s.dataBits - 5]);
    static constexpr unsigned kParity[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR, PARENB | CMSPAR};
    if (s.parity) {
        EXPECT_EQ(seen.controlFlags & (PARENB | PARODD | CMSPAR), kParity[static_cast<int>(*s.parity)]);
    }
    EXPECT_EQ(bool(seen.controlFlags & CSTOPB), s.stopBits != StopBits::One);
    EXPECT_EQ(bool(seen.controlFlags & CRTSCTS), s.flow == FlowControl::RtsCts);
    EXPECT_EQ(seen.inputFlags & (IXON | IXOFF), s.flow == FlowControl::XonXoff ? unsigned(IXON | IXOFF) : 0u);
    EXPECT_FALSE(seen.inputFlags & INPCK) << "parity is never checked on input";
}

const SerialSettings kLines[] = {
    line(300, "8N1"),
    line(14400, "8N1"),   // no standard code of its own
    line(250000, "8N2"),  // any speed
    line(921600, "8N1"),
    line(4800, "8N2", FlowControl::RtsCts),
    line(57600, "8N1", FlowControl::XonXoff),
    line(31250, "8N1"),  // MIDI
};

}  // namespace

TEST(SerialLine, APortLeftAtOddSettingsIsBroughtToTheProgramsLine) {
    PtyDevice device;
    termios before{};
    ::tcgetattr(device.master(), &before);
    cfsetospeed(&before, B1200);
    before.c_cflag |= CRTSCTS | CSTOPB;
    before.c_iflag |= INPCK | IXON | IXOFF | ICRNL | ISTRIP;
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST;
    ::tcsetattr(device.master(), TCSANOW, &before);

    RecordedLink l;
    ASSERT_TRUE(l.link.openSerialLink(device.portName(), device.directory()).ok());
    termios t{};
    ASSERT_EQ(::tcgetattr(device.master(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B115200) << "a standard speed keeps its standard code";
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & (CSTOPB | CRTSCTS));
    EXPECT_FALSE(t.c_iflag & (INPCK | IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    const std::optional<SerialSettings> held = l.link.lineHeld();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->baud, 115200u);
    EXPECT_EQ(held->stopBits, StopBits::One);
    EXPECT_EQ(held->flow, FlowControl::None);
}

TEST(SerialLine, EachSettingReachesThePortWhenItOpensAndWhileItIsOpen) {
    for (const SerialSettings& s : kLines) {
        const std::string what = std::to_string(s.baud) + " " + platform::framingText(s) + " flow " +
                                 std::to_string(static_cast<int>(s.flow));
        PtyDevice device;
        {
            RecordedLink l;
            ASSERT_TRUE(l.link.openSerialLink(device.portName(), device.directory(), s).ok()) << what;
            expectLine(device.master(), s, "opened with " + what);
            EXPECT_EQ(l.link.lineHeld(), s) << what;
        }
        RecordedLink l;
        ASSERT_TRUE(l.link.openSerialLink(device.portName(), device.directory()).ok());
        ASSERT_TRUE(l.link.configure(s)) << what;
        expectLine(device.master(), s, "set while open to " + what);
        // The line still carries bytes both ways.
        device.write("ping");
        EXPECT_EQ(l.window.waitForBytes(4), "ping") << what;
        ASSERT_TRUE(l.link.send("pong").ok());
        EXPECT_EQ(device.readFor(300), "pong") << what;
        // And the program's line comes back as it was.
        ASSERT_TRUE(l.link.configure({})) << what;
        expectLine(device.master(), line(115200, "8N1"), "back to the default after " + what);
    }
}

TEST(SerialLine, ASettingThePortRefusesLeavesItsLineAsItWas) {
    PtyDevice device;
    RecordedLink l;
    const SerialSettings before = line(9600, "8N2");
    ASSERT_TRUE(l.link.openSerialLink(device.portName(), device.directory(), before).ok());

    struct Case {
        const char* what;
        SerialSettings asked;
        void (*driver)(std::uint32_t);
    };
    const Case cases[] = {
        {"a speed the driver refuses", line(250000, "8N1"), testing_support::refuseSpeed},
        {"a speed the driver falls back from", line(31250, "8N1"), testing_support::fallBackFrom},
        {"no speed at all", line(0, "8N1"), nullptr},
        {"1.5 stop bits with 8 data bits",
         [] {
             SerialSettings s;
             s.stopBits = StopBits::OneAndHalf;
             return s;
         }(),
         nullptr},
        {"2 stop bits with 5 data bits",
         [] {
             SerialSettings s;
             s.dataBits = 5;
             s.stopBits = StopBits::Two;
             return s;
         }(),
         nullptr},
        {"a framing the port cannot hold (7 data bits, even parity)", line(9600, "7E1"), nullptr},
    };
    for (const Case& c : cases) {
        if (c.driver) c.driver(c.asked.baud);
        EXPECT_FALSE(l.link.configure(c.asked)) << c.what;
        testing_support::acceptAllSpeeds();
        expectLine(device.master(), before, c.what);
    }
    // The port still works, and takes a setting it can hold.
    device.write("still");
    EXPECT_EQ(l.window.waitForBytes(5), "still");
    EXPECT_TRUE(l.link.configure(line(19200, "8N1")));

    // Opening with a line the port refuses leaves nothing open.
    RecordedLink other;
    PtyDevice second;
    testing_support::refuseSpeed(250000);
    EXPECT_EQ(other.link.openSerialLink(second.portName(), second.directory(), line(250000, "8N1")).status,
              LinkStatus::PortSetupFailed);
    testing_support::acceptAllSpeeds();
    EXPECT_FALSE(other.link.isOpen());
    EXPECT_TRUE(other.link.openSerialLink(second.portName(), second.directory()).ok()) << "not held by the failed open";
}
