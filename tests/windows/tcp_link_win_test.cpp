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

constexpr std::uint16_t kPort = 5000;

// A listener on 127.0.0.1 port 5000 that accepts one connection; with `bufferBytes` its
// buffers are that small.
struct Peer : testing_support::LoopbackPeer {
    explicit Peer(int bufferBytes = 0) : LoopbackPeer(kPort, bufferBytes) {}
    bool accept() { return LoopbackPeer::accept() == 0; }
};

struct OpenLink {
    RecordingLinkWindow window;
    ThreadMark receiver;
    OpenLink() {
        receiver.start([this] { tcpReceiveLoop(window, receiver); });
    }
    ~OpenLink() { closeTcpLink(receiver); }
};

void connectTo(Peer& peer) {
    ASSERT_EQ(openTcpLink(u"127.0.0.1"), kTcpConnected);
    ASSERT_TRUE(peer.accept());
}

}  // namespace

class TcpLinkWin : public ::testing::Test {
  protected:
    void SetUp() override { receiveHandoff().reset(); }
};

TEST_F(TcpLinkWin, ExchangesExactBytesBothWays) {
    Peer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    OpenLink link;
    EXPECT_EQ(sendTcpText(link.window, u"abc"), 0);
    EXPECT_EQ(peer.read(3), "abc");
    EXPECT_EQ(sendTcpText(link.window, u"a\r\nb"), 0);
    EXPECT_EQ(peer.read(4), "a\r\nb");
    const std::string bytes("x\0y\0\0z", 6);
    peer.send(bytes);
    EXPECT_EQ(link.window.waitForBytes(bytes.size()), bytes);
}

TEST_F(TcpLinkWin, ALargeSendToAnEchoingDeviceWithSmallBuffersComesBackWhole) {
    Peer peer(8192);
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    std::thread echo([&] { peer.echo(); });
    {
        OpenLink link;
        const std::string text = numberedText(1 << 20);
        EXPECT_EQ(sendTcpBytes(link.window, text), 0);
        const std::string back = link.window.waitForBytes(text.size(), 60);
        EXPECT_EQ(back.size(), text.size());
        EXPECT_TRUE(back == text);
    }
    echo.join();
}

TEST_F(TcpLinkWin, ClosingEndsAPendingReceiveAndAPendingSendAtOnce) {
    Peer peer(8192);
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    auto link = std::make_unique<OpenLink>();
    EXPECT_EQ(sendTcpBytes(link->window, numberedText(4 << 20)), 0);  // the peer never reads
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(tcpSendPending(), 0u);
    const auto start = std::chrono::steady_clock::now();
    link.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(tcpLinkOpen());
}

TEST_F(TcpLinkWin, RefusedAndEndedConnections) {
    EXPECT_EQ(openTcpLink(u"127.0.0.1"), kTcpRefused);  // nobody listens
    EXPECT_EQ(openTcpLink(u"0.0.0.0"), kTcpFailed);
    Peer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    OpenLink link;
    peer.send("bye");
    EXPECT_EQ(link.window.waitForBytes(3), "bye");
    peer.close();
    for (int i = 0; i < 200 && tcpLinkOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(tcpLinkOpen());
    EXPECT_EQ(sendTcpText(link.window, u"late"), -1);
}
