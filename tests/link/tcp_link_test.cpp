// The TCP link against peers on loopback and an address where nobody answers, on Linux
// and on Windows (under Wine): the same cases over each system's link_fixtures.h. Runs in
// a network namespace of its own (see CMakeLists).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "echo_peer.h"
#include "link/tcp_link.h"
#include "link_fixtures.h"
#include "platform/locale_codec.h"
#include "recording_window.h"

// (not the whole namespace: TcpLink is the name of these tests too)
using links::kReceiveBufferSize;
using links::kTcpFailed;
using links::kTcpRefused;
using links::kTcpTimedOut;
using links::LinkResult;
using links::LinkStatus;
using testing_support::EchoPeer;
using testing_support::LoopbackPeer;
using testing_support::numberedText;
using testing_support::openDescriptors;
using testing_support::RecordingLinkWindow;

namespace {

// connectTo gives openTcpLink no port, so this must stay equal to that call's default; otherwise
// the peers would listen where the link never connects.
constexpr std::uint16_t kPort = 5000;

// Pairs a link with the window that records its chunks, its losses and its failed sends, so a test
// acts on `link` and judges by `window`.
struct OpenLink : testing_support::RecordedLink<links::TcpLink> {
    void close() { link.close(); }
};

// Opens the link to a peer on loopback and accepts it on the peer's side.
void connectTo(OpenLink& l, LoopbackPeer& peer) {
    // One thread can do both steps: the system completes the handshake for a listening socket
    // before anyone accepts, so the open returns first. An ASSERT here leaves only this helper,
    // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(l.link.openTcpLink(u"127.0.0.1").ok());
    ASSERT_TRUE(peer.accept());
}

}  // namespace

class TcpLink : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::bringLoopbackUp());
        silentAddress = testing_support::makeSilentAddress();
    }
    static inline bool silentAddress = false;  // 198.51.100.9 answers nothing
};

TEST_F(TcpLink, ExchangesExactBytes) {
    LoopbackPeer peer(kPort);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));

    // The cases share one connection and run in order, so a terminator or a leftover byte from one
    // would also show up in the next.
    const struct {
        const char* name;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"abc with nothing added", u"abc", "abc"},
        {"two lines keep their CR LF", u"a\r\nb", "a\r\nb"},
        {"Japanese in the locale's character set", u"日本", platform::encodeToLocale(u"日本")},
        {"longer than 255 bytes goes out whole", std::u16string(1000, u'x'), std::string(1000, 'x')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link.link.sendText(c.text).status, LinkStatus::Ok) << c.name;
        EXPECT_EQ(peer.readFor(200), c.bytes) << c.name;
    }

    peer.send("hello");
    EXPECT_EQ(link.window.waitForBytes(5), "hello");
}

TEST_F(TcpLink, ChunksOfAtMost2048BytesArriveWholeAndInOrder) {
    LoopbackPeer peer(kPort);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    std::string stream;
    // Counting numbers make a lost, repeated or swapped piece visible. The loop stops at 300002
    // bytes, after "51851,", which takes at least 147 chunks of 2048.
    for (int i = 0; stream.size() < 300000; ++i) stream += std::to_string(i) + ",";
    peer.send(stream);
    EXPECT_EQ(link.window.waitForBytes(stream.size()), stream);
    // TCP keeps no message boundaries, so only the upper limit of a chunk can be checked, not its
    // exact size.
    for (const auto& c : link.window.chunks()) EXPECT_LE(c.size(), kReceiveBufferSize);

    // A chunk that fills the buffer exactly has no zero byte behind it and is taken whole.
    const std::string full(kReceiveBufferSize, 'z');
    // The window keeps everything since the connection opened, so the wait below is for 300002 +
    // 2048 bytes, and the first 300002 are cut off before comparing.
    const std::size_t before = stream.size();
    peer.send(full);
    EXPECT_EQ(link.window.waitForBytes(before + full.size()).substr(before), full);
}

TEST_F(TcpLink, OpenFailures) {
    struct Case {
        const char* name;
        std::u16string address;
        int result;
        // The limits tell the failures apart by time as well as by code: a refusal must not wait
        // out the timeout, and a timeout must not come early.
        double minSeconds, maxSeconds;
    } cases[] = {
        {"refused at once", u"127.0.0.1", kTcpRefused, 0, 1.5},
        {"nobody answers within 3 s", u"198.51.100.9", kTcpTimedOut, 2.9, 4},
        {"not an address", u"10.0.0.256x", kTcpFailed, 0, 1},
        {"too long for an address", u"1111.2222.3333.4444", kTcpFailed, 0, 1},
    };
    const int fds = openDescriptors();
    for (const auto& c : cases) {
        if (c.result == kTcpTimedOut && !silentAddress) continue;  // no such address here
        OpenLink link;
        const auto start = std::chrono::steady_clock::now();
        // Port 5001 has no listener, so loopback refuses at once. The two malformed addresses must
        // fail before any waiting.
        const LinkResult opened = link.link.openTcpLink(c.address, kPort + 1);
        EXPECT_EQ(opened.status, LinkStatus::CannotConnect) << c.name;
        EXPECT_EQ(opened.systemCode, c.result) << c.name;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(s, c.minSeconds) << c.name;
        EXPECT_LE(s, c.maxSeconds) << c.name;
        EXPECT_FALSE(link.link.isOpen()) << c.name;
        // Counted while `link` still exists, so the failed open itself has to release its socket;
        // leaving that to the destructor would fail here.
        EXPECT_EQ(openDescriptors(), fds) << c.name << ": nothing of the attempt stays open";
    }
}

TEST_F(TcpLink, TheDeviceEndingTheConnectionEndsTheLinkWithoutLosingWhatArrived) {
    struct Case {
        const char* name;
        bool reset;
        std::string before;
        int losses;  // a reset is the device lost, once; an orderly end is not
    } cases[] = {
        {"an orderly end", false, "bye", 0},
        {"a reset in the middle of a stream", true, std::string(10000, 'a'), 1},
    };
    for (const auto& c : cases) {
        LoopbackPeer peer(kPort);
        OpenLink link;
        ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
        peer.send(c.before);
        // Everything must have arrived before the peer ends, because a reset may discard bytes the
        // receiver has not yet read.
        EXPECT_EQ(link.window.waitForBytes(c.before.size()), c.before) << c.name;
        if (c.reset)
            peer.reset();
        else
            peer.close();
        // Nobody has called close yet: the link has to notice the end by itself. The loop allows
        // it about 2 s, 200 turns of 10 ms.
        for (int i = 0; i < 200 && link.link.isOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(link.link.isOpen()) << c.name;
        EXPECT_EQ(link.link.sendText(u"x").status, LinkStatus::NotOpen) << c.name;
        link.close();
        // Counted after our own close, so the close must neither add a loss to the orderly end nor
        // report the reset a second time.
        EXPECT_EQ(link.window.waitForLinkLoss(0), c.losses) << c.name;
    }
}

TEST_F(TcpLink, ClosingWhileTheReceiveThreadWaits) {
    LoopbackPeer peer(kPort);
    {
        OpenLink link;
        ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
        // Taken with both ends connected, so the close must lower it by exactly one, the link's
        // socket. A negative count means there is nothing to compare, and the checks below are
        // skipped.
        const int fds = openDescriptors();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // blocked in its receive
        link.close();
        EXPECT_FALSE(link.link.isOpen());
        EXPECT_EQ(link.window.waitForLinkLoss(0), 0) << "our own close is not a lost device";
        if (fds >= 0) {
            EXPECT_EQ(openDescriptors(), fds - 1);  // the socket, once
        }
        link.close();  // a second close does nothing
        if (fds >= 0) {
            EXPECT_EQ(openDescriptors(), fds - 1);
        }
    }
    EXPECT_EQ(peer.readFor(200), "");  // the peer sees the end of the stream
}

TEST_F(TcpLink, EndingTheSendingSideLetsTheDeviceReadAllAndStillAnswer) {
    LoopbackPeer peer(kPort);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    const std::string text = testing_support::numberedText(300000);
    ASSERT_EQ(link.link.send(text).status, LinkStatus::Ok);
    std::string received;
    // send returns before the device has taken the text, so this thread plays the device and
    // drains it. Without these reads the buffers would fill and sendPending would never reach 0.
    for (int i = 0; i < 500 && link.link.sendPending() > 0; ++i)
        received += peer.readFor(10);  // a device that reads while the link sends
    ASSERT_EQ(link.link.sendPending(), 0u);
    // Ends only our direction, and only once nothing is pending; the receiving direction must stay
    // usable for the answer below.
    EXPECT_TRUE(link.link.endSending());
    // The device reads all that was sent, then the end of the stream...
    received += peer.readFor(2000);
    EXPECT_EQ(received, text);
    EXPECT_TRUE(peer.atEnd());
    // ...and its answer still arrives, until it ends its side.
    peer.send("done");
    EXPECT_EQ(link.window.waitForBytes(4), "done");
    EXPECT_TRUE(link.link.isOpen());
    peer.close();
    link.close();
    EXPECT_FALSE(link.link.isOpen());
    EXPECT_EQ(link.window.waitForLinkLoss(0), 0);
}

TEST_F(TcpLink, ClosingInTheMiddleOfAStreamEndsPromptly) {
    LoopbackPeer peer(kPort);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    std::atomic<bool> streaming{true};
    // Until the join below, use only EXPECT checks: an ASSERT would return with the thread still
    // joinable, and destroying it then ends the program.
    std::thread sender([&] {
        const std::string block(65536, 's');
        while (streaming && peer.send(block)) {
        }
    });
    link.window.waitForBytes(200000);
    const auto start = std::chrono::steady_clock::now();
    // Must come before the join: the sender may be blocked in a send that nobody reads any more,
    // and only the closed link makes that send fail.
    link.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(link.link.isOpen());
    streaming = false;
    sender.join();  // the peer's sends fail once the link is gone
    // How much arrived is left open, but with a stream of one repeated letter each chunk can be
    // checked wherever it was cut.
    for (const auto& c : link.window.chunks()) EXPECT_EQ(c, std::string(c.size(), 's'));
}

TEST_F(TcpLink, ADeviceThatAcceptsAndNeverSendsLeavesTheLinkOpenAndIdle) {
    LoopbackPeer peer(kPort);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(link.link.isOpen());
    EXPECT_TRUE(link.window.chunks().empty());
    EXPECT_EQ(link.link.sendText(u"ping").status, LinkStatus::Ok);
    EXPECT_EQ(peer.readFor(200), "ping");
}

TEST_F(TcpLink, ReceivedBytesReachTheWindowExactlyZeroBytesIncluded) {
    LoopbackPeer peer(kPort);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    // The explicit length 6 is needed: built from the bare literal, the string would stop at the
    // first zero and hold only "a".
    std::string bytes("a\0b\0\0c", 6);
    std::srand(7);
    // Values 0 to 3 make about a quarter of the bytes zero, so zeros fall at many places within
    // the chunks. The fixed seed repeats the same sequence on each run of one system.
    for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(std::rand() % 4));
    peer.send(bytes);
    EXPECT_EQ(link.window.waitForBytes(bytes.size()), bytes);
}

TEST_F(TcpLink, ALargeSendToAnEchoingDeviceWithSmallBuffersComesBackWhole) {
    EchoPeer peer(8192);
    peer.start();
    OpenLink link;
    ASSERT_TRUE(link.link.openTcpLink(u"127.0.0.1").ok());
    {
        const std::string text = numberedText(4 << 20);
        EXPECT_EQ(link.link.send(text).status, LinkStatus::Ok);
        // Checked straight after send returns: 4194304 bytes cannot all have left for a device
        // with small buffers, so a 0 here would mean that send had blocked.
        EXPECT_GT(link.link.sendPending(), 0u) << "the send waited for the device to take it all";
        const std::string back = link.window.waitForBytes(text.size(), 60);
        EXPECT_EQ(back.size(), text.size());
        // Compared as a bool so that a mismatch does not print two texts of 4 MB.
        EXPECT_TRUE(back == text) << "the text came back changed";
        EXPECT_EQ(link.link.sendPending(), 0u);
        EXPECT_EQ(link.window.sendFailures(), 0);
        link.close();
    }
    peer.finish();
}

TEST_F(TcpLink, ClosingEndsASendThatTheDeviceNeverTakes) {
    LoopbackPeer peer(kPort, 8192);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    EXPECT_EQ(link.link.send(numberedText(4 << 20)).status, LinkStatus::Ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Shows that the send really is stuck; otherwise the close below would have nothing to
    // interrupt and the test would prove nothing.
    EXPECT_GT(link.link.sendPending(), 0u);
    const auto start = std::chrono::steady_clock::now();
    link.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(link.link.isOpen());
    EXPECT_EQ(link.window.sendFailures(), 0) << "a close is no failed send";
}

TEST_F(TcpLink, ADeviceThatEndsTheConnectionFailsAPendingSendOnce) {
    LoopbackPeer peer(kPort, 8192);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    EXPECT_EQ(link.link.send(numberedText(4 << 20)).status, LinkStatus::Ok);
    // Queued behind a send that cannot finish, so two sends are lost with the connection, yet the
    // window must hear of one failure only.
    EXPECT_EQ(link.link.sendText(u"queued behind").status, LinkStatus::Ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.reset();
    EXPECT_TRUE(link.window.waitForSendFailure());
    EXPECT_FALSE(link.link.isOpen());
    EXPECT_EQ(link.link.sendText(u"after").status, LinkStatus::NotOpen);
    // Leaves time for a second report to arrive before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(link.window.sendFailures(), 1);
}

TEST_F(TcpLink, AddressesThatCannotBeADeviceConnectNowhere) {
    // On this system each of these would reach the PC's own port 5000.
    LoopbackPeer peer(kPort);
    OpenLink link;
    for (const char16_t* address : {u"0.0.0.0", u"127.1", u"0177.0.0.1", u"0x7f000001"}) {
        const LinkResult opened = link.link.openTcpLink(address);
        EXPECT_EQ(opened.status, LinkStatus::CannotConnect);
        EXPECT_EQ(opened.systemCode, kTcpFailed);
        EXPECT_FALSE(link.link.isOpen());
    }
    // Uses the same link object, so four failed opens must leave it able to connect.
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));  // the plain form of the same address
}
