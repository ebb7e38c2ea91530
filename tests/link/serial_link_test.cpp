// The serial link on pseudo-terminals: the port is the slave side, the device the master.
#include "link/serial_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>

#include <fstream>

#include "link_fixtures.h"

using namespace links;
using testing_support::numberedText;
using testing_support::PtyDevice;
using testing_support::RecordingLinkWindow;

namespace {

using RecordedLink = testing_support::RecordedLink<SerialLink>;

// The link opened on a pseudo-terminal's port side.
struct OpenPort : RecordedLink {
    // Declared before `result`, whose initializer opens the port by this device's name. The link
    // sits in the base and so exists before both.
    PtyDevice device;
    // Kept for the test to check, because gtest's ASSERT macros cannot be used in a constructor.
    // Each test asserts it before using the link.
    LinkResult result = link.openSerialLink(device.portName(), "/dev/pts");
};

// User and system time of the whole process, so a link thread that spins shows up even while the
// test thread sleeps.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST(SerialLink, LineSettingsAsTheDeviceSideSeesThem) {
    PtyDevice device;
    termios before{};
    ::tcgetattr(device.master(), &before);
    // Leaves the port with the settings the link must clear. On a fresh terminal the checks below
    // could pass without the link changing anything.
    before.c_cflag |= CRTSCTS | CSTOPB;
    before.c_iflag |= INPCK | IXON | IXOFF;
    ::tcsetattr(device.master(), TCSANOW, &before);

    RecordedLink l;
    ASSERT_TRUE(l.link.openSerialLink(device.portName(), "/dev/pts").ok());
    termios t{};
    ASSERT_EQ(::tcgetattr(device.master(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & INPCK) << "parity checking is off";
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    // With ICANON input would wait for a line end, and with ECHO the device would get its own
    // bytes back.
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    l.link.close();
    EXPECT_FALSE(l.link.isOpen());
}

TEST(SerialLink, TextGoesOutAsLowBytes) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    const struct {
        const char* name;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"abc", u"abc", "abc"},
        {"two lines", u"a\r\nb", "a\r\nb"},
        {"日本 as E5 2C", u"日本", "\xE5\x2C"},
        {"あ as 42", u"あ", "\x42"},
        {"a unit whose low byte is zero ends the text", u"a\u4E00b", "a"},
        {"longer than the 2047-unit staging of old goes out whole", std::u16string(3000, u'q'), std::string(3000, 'q')},
    };
    // Each UTF-16 unit is sent as its low byte: U+65E5 and U+672C give E5 2C, U+3042 gives 42.
    // U+4E00 has the low byte 00, so only the "a" before it goes out.
    for (const auto& c : cases) {
        EXPECT_TRUE(port.link.sendText(c.text).ok()) << c.name;
        EXPECT_EQ(port.device.readFor(300), c.bytes) << c.name;
    }
}

TEST(SerialLink, SendsMadeWhileAWriteRunsAreNotLost) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        const std::string piece = "<" + std::to_string(i) + ">";
        expected += piece;
        EXPECT_TRUE(port.link.sendText(std::u16string(piece.begin(), piece.end())).ok());
    }
    std::string got;
    // One read may return only part of the text. An empty one ends the loop, so lost bytes fail
    // the comparison and do not hang the test.
    while (got.size() < expected.size()) {
        const std::string more = port.device.readFor(500);
        if (more.empty()) break;
        got += more;
    }
    EXPECT_EQ(got, expected);
}

TEST(SerialLink, ReceivedBytesWithoutZeroBytes) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    port.device.write(std::string("a\0b\0\0c", 6));
    // Six bytes were written, three of them zero, so three is all that can arrive.
    EXPECT_EQ(port.window.waitForBytes(3), "abc");
    std::string big(5000, 'x');
    port.device.write(big);
    // The window joins everything received so far, hence the 3 bytes from before on top of the
    // 5000.
    EXPECT_EQ(port.window.waitForBytes(3 + big.size()).size(), 3 + big.size());
    for (const auto& c : port.window.chunks()) EXPECT_LE(c.size(), kReceiveBufferSize);
}

TEST(SerialLink, PortHeldByAnotherProgramCannotBeOpened) {
    PtyDevice device;
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    const int other = ::open(device.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    // flock locks belong to the open file, not the process, so this second descriptor conflicts
    // with the link's own just as another program's would.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    RecordedLink l;
    EXPECT_EQ(l.link.openSerialLink(device.portName(), "/dev/pts").status, LinkStatus::PortOpenFailed);
    EXPECT_FALSE(l.link.isOpen());
    ::close(other);
    // These names fail at the open itself. "null" is a character device and gets past that step,
    // then fails when its line is set up, which is why its status differs.
    EXPECT_EQ(l.link.openSerialLink("no-such-port", "/dev").status, LinkStatus::PortOpenFailed);
    EXPECT_EQ(l.link.openSerialLink("..", "/dev/pts").status, LinkStatus::PortOpenFailed);
    // not a terminal
    EXPECT_EQ(l.link.openSerialLink("null", "/dev").status, LinkStatus::PortSetupFailed);
}

TEST(SerialLink, OnlyACharacterDeviceIsOpened) {
    char dirTemplate[] = "/tmp/vxnl48-ports.XXXXXX";
    // mkdtemp writes the final name into its argument, so the template must be a writable array.
    const std::string dir = ::mkdtemp(dirTemplate);
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // A reader waiting on the FIFO: Linux reports a hang-up to it only once a writer has
    // come and gone, so any open of the FIFO by the link would show.
    const int reader = ::open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read-only open return at once; otherwise it would wait for a writer.
    ASSERT_GE(reader, 0);
    { std::ofstream(dir + "/file") << "data"; }
    ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
    PtyDevice device;
    ASSERT_EQ(::symlink(device.path().c_str(), (dir + "/by-id").c_str()), 0);

    RecordedLink l;
    for (const char* name : {"fifo", "file", "folder"})
        EXPECT_EQ(l.link.openSerialLink(name, dir).status, LinkStatus::PortOpenFailed) << name;
    pollfd p{reader, POLLIN, 0};
    // poll reports a hang-up even when only POLLIN is asked for, so 0 means that neither data nor
    // a departed writer was seen.
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the FIFO was opened";
    // A link to a terminal (as /dev/serial/by-id holds them) is a port.
    EXPECT_TRUE(l.link.openSerialLink("by-id", dir).ok());
    l.link.close();

    ::close(reader);
    // rmdir removes only empty directories, so the entries go first.
    for (const char* name : {"fifo", "file", "by-id"}) ::unlink((dir + "/" + name).c_str());
    ::rmdir((dir + "/folder").c_str());
    ::rmdir(dir.c_str());
}

TEST(SerialLink, DeviceSideVanishingNeitherSpinsNorLooksLikeSuccess) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    port.device.vanish();
    const double cpuBefore = cpuSeconds();
    EXPECT_EQ(port.window.waitForLinkLoss(1000), 1) << "the vanished device is reported at once";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A spinning thread would use about a second of processor time during the sleep, well above
    // 0.2.
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.2) << "a thread spins after the device went away";
    // A wait of 0 ms just reads the count: a second report during the sleep would make it 2.
    EXPECT_EQ(port.window.waitForLinkLoss(0), 1) << "and once";

    // ok() here means the text was accepted for sending. The failure arrives later through the
    // window, so the test waits for it before it looks at isOpen.
    EXPECT_TRUE(port.link.sendText(u"lost").ok());  // the port was still open
    EXPECT_TRUE(port.window.waitForSendFailure());
    EXPECT_FALSE(port.link.isOpen());
    EXPECT_FALSE(port.link.sendText(u"again").ok()) << "a closed port cannot look like it sent";
    // The refused send is told only by its return value and adds no report.
    EXPECT_EQ(port.window.sendFailures(), 1);
}

TEST(SerialLink, ClosingWhileTheReadThreadWaits) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    // Gives the read thread time to settle into its wait, the state that close must interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    port.link.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_FALSE(port.link.isOpen());
}

TEST(SerialLink, DeviceSideVanishingDuringAWriteReportsTheFailureOnce) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    // More than the pseudo-terminal holds: the write waits for room, then the device goes.
    EXPECT_TRUE(port.link.sendText(std::u16string(200000, u'w')).ok());
    // Time for the write to fill the terminal's buffer and block before the device goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    port.device.vanish();
    EXPECT_TRUE(port.window.waitForSendFailure());
    EXPECT_FALSE(port.link.isOpen());
    EXPECT_FALSE(port.link.sendText(u"after").ok());
    // Leaves room for a second report to turn up before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(port.window.sendFailures(), 1);
}

TEST(SerialLink, ADeviceThatReadsSlowlyGetsAllOfALargeText) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    const std::string text = numberedText(100000);
    EXPECT_TRUE(port.link.send(text).ok());
    // About 50 KB/s: the whole text takes two seconds, far beyond the write time-out.
    std::string got;
    char buf[1000];
    // At most 1000 bytes every 20 ms: 100000 bytes need about 100 passes, or 2 s. The limit of
    // 1000 passes ends the test after some 20 s if bytes are missing.
    for (int i = 0; i < 1000 && got.size() < text.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pollfd p{port.device.master(), POLLIN, 0};
        // The zero time-out leaves the pacing to the sleep, and skipping an empty pass keeps the
        // read from blocking.
        if (::poll(&p, 1, 0) <= 0) continue;
        const ssize_t n = ::read(port.device.master(), buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, text);
    // A write that keeps making progress must not count as failed, however long the whole text
    // takes.
    EXPECT_EQ(port.window.sendFailures(), 0);
    EXPECT_TRUE(port.link.isOpen());
}

TEST(SerialLink, APortThatTakesNothingFailsTheSendOnce) {
    OpenPort port;
    ASSERT_TRUE(port.result.ok());
    EXPECT_TRUE(port.link.send(numberedText(100000)).ok());  // more than the port holds
    // Accepted while the first send is stuck. The failure covers both, so the window still hears
    // of it once.
    EXPECT_TRUE(port.link.sendText(u"queued behind").ok());
    EXPECT_TRUE(port.window.waitForSendFailure());
    EXPECT_FALSE(port.link.isOpen());
    EXPECT_FALSE(port.link.sendText(u"after").ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(port.window.sendFailures(), 1);
}

namespace {

// A window too busy to take anything until told to.
struct BusyWindow : links::LinkWindow {
    // Atomic because the link's thread counts while the test thread reads.
    std::atomic<int> announced{0};
    // Takes nothing, so every chunk stays queued in the link until the test asks for it.
    void postReceived() override { ++announced; }
    void postSendFailed() override {}
    void postLinkLost(links::LinkLoss) override {}
};

}  // namespace

TEST(SerialLink, TheReadThreadKeepsReadingWhileTheWindowIsBusy) {
    PtyDevice device;
    BusyWindow window;
    // Declared after the window it refers to, and therefore destroyed before it.
    SerialLink link(window);
    ASSERT_TRUE(link.openSerialLink(device.portName(), "/dev/pts").ok());

    // A line without flow control: what the port's buffer cannot take is lost, so the
    // device's writes must all find room while the window takes nothing.
    const std::string text = numberedText(200000);
    ::fcntl(device.master(), F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (written < text.size() && std::chrono::steady_clock::now() < deadline) {
        // The descriptor is non-blocking: a write may take only part of the rest, or fail when the
        // buffer is full, and is then tried again after 1 ms.
        const ssize_t n = ::write(device.master(), text.data() + written, text.size() - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(written, text.size()) << "the port's buffer stayed full while the window was busy";
    // Bytes may still sit in the port's buffer after the last write, so the read thread gets up to
    // 200 times 10 ms, or 2 s, to fetch them.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::size_t(window.announced.load()) * kReceiveBufferSize >= text.size()) break;
    }
    // Closing comes before taking, so the announcement count no longer moves; chunks already
    // received must survive the close.
    link.close();

    std::string got;
    int taken = 0;
    while (link.take(got)) ++taken;
    EXPECT_EQ(got, text);
    // One announcement for each chunk: a window that takes once per announcement leaves nothing
    // behind.
    EXPECT_EQ(taken, window.announced.load());
}
