// The TCP link on Winsock, against a peer on loopback, under Wine in a network namespace
// of its own (scripts/wine-run.sh).
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "link/recording_window.h"
#include "link_fixtures.h"
#include "link/tcp_link.h"

using namespace links;
using testing_support::numberedText;
using testing_support::RecordingLinkWindow;

namespace {

// Drives a TcpLink against a listener in the same process and checks the bytes in both directions,
// closing under load, and failed or ended connections. What the link sends is read at the peer;
// what the peer sends is collected by the recording window, on which the tests wait. The tests
// share this one port, so a listener has to be gone before the next is made.
constexpr std::uint16_t kPort = 5000;

// A listener on 127.0.0.1 port 5000 that accepts one connection; with `bufferBytes` its
// buffers are that small.
struct Peer : testing_support::LoopbackPeer {
    // The base constructor already binds and listens, so a Peer must exist before the link opens.
    // Zero leaves the system's buffer sizes.
    explicit Peer(int bufferBytes = 0) : LoopbackPeer(kPort, bufferBytes) {}
    bool accept() { return LoopbackPeer::accept() == 0; }
};

// A TCP link with a window that records what it hands over.
struct OpenLink {
    RecordingLinkWindow window;
    // Declared after the window it is built with, so it is destroyed first.
    TcpLink link{window};
    // The window points back at this link, so an OpenLink must stay where it was made.
    OpenLink() { window.link = &link; }
};

// A failed ASSERT here returns only from this function; callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop too. Opening before accepting works on one thread because the listener's backlog
// completes the connection.
void connectTo(OpenLink& l, Peer& peer) {
    ASSERT_TRUE(l.link.open(u"127.0.0.1").ok());
    ASSERT_TRUE(peer.accept());
}

}  // namespace

TEST(TcpLinkWin, ExchangesExactBytesBothWays) {
    Peer peer;
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    EXPECT_TRUE(link.link.sendText(u"abc").ok());
    EXPECT_EQ(peer.read(3), "abc");
    EXPECT_TRUE(link.link.sendText(u"a\r\nb").ok());
    EXPECT_EQ(peer.read(4), "a\r\nb");
    // The explicit length keeps the zero bytes; without it the string would end after x.
    const std::string bytes("x\0y\0\0z", 6);
    peer.send(bytes);
    EXPECT_EQ(link.window.waitForBytes(bytes.size()), bytes);
}

TEST(TcpLinkWin, ALargeSendToAnEchoingDeviceWithSmallBuffersComesBackWhole) {
    Peer peer(8192);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    // The echo needs its own thread: 1 MiB is 128 times the 8192-byte buffers, so both directions
    // have to move at once.
    std::thread echo([&] { peer.echo(); });
    {
        const std::string text = numberedText(1 << 20);
        EXPECT_TRUE(link.link.send(text).ok());
        const std::string back = link.window.waitForBytes(text.size(), 60);
        EXPECT_EQ(back.size(), text.size());
        // Compared as a bool, so a mismatch does not print both megabytes.
        EXPECT_TRUE(back == text);
        link.link.close();
    }
    echo.join();
}

TEST(TcpLinkWin, ClosingEndsAPendingReceiveAndAPendingSendAtOnce) {
    Peer peer(8192);
    OpenLink link;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    EXPECT_TRUE(link.link.send(numberedText(4 << 20)).ok());  // the peer never reads
    // Gives the buffers time to fill, so that what is still pending is stuck behind a peer that
    // does not read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(link.link.sendPending(), 0u);
    const auto start = std::chrono::steady_clock::now();
    link.link.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(link.link.isOpen());
}

TEST(TcpLinkWin, RefusedAndEndedConnections) {
    OpenLink link;
    // Comes before the Peer is made, while the port has no listener.
    EXPECT_EQ(link.link.open(u"127.0.0.1").systemCode, kTcpRefused);  // nobody listens
    EXPECT_EQ(link.link.open(u"0.0.0.0").systemCode, kTcpFailed);
    Peer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(link, peer));
    peer.send("bye");
    EXPECT_EQ(link.window.waitForBytes(3), "bye");
    peer.close();
    // Waits at most about 2 s (200 times 10 ms) for the link to notice the peer's close.
    for (int i = 0; i < 200 && link.link.isOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(link.link.isOpen());
    EXPECT_EQ(link.link.sendText(u"late").status, LinkStatus::NotOpen);
}
