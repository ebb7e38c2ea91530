// The TCP link on Winsock, against a peer on loopback, under Wine in a network namespace
// of its own (scripts/wine-run.sh).
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "link/recording_window.h"
#include "link/tcp_link.h"

using namespace links;
using testing_support::numberedText;
using testing_support::RecordingLinkWindow;

namespace {

constexpr std::uint16_t kPort = 5000;

struct Winsock {
    Winsock() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { ::WSACleanup(); }
};

// A listener on 127.0.0.1 that accepts one connection; with `bufferBytes` its buffers are
// that small.
class Peer {
  public:
    explicit Peer(int bufferBytes = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (bufferBytes > 0) {
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF,
                         reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
            ::setsockopt(listener_, SOL_SOCKET, SO_SNDBUF,
                         reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = ::htons(kPort);
        sa.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listener_, 1);
    }
    ~Peer() {
        if (conn_ != INVALID_SOCKET) ::closesocket(conn_);
        ::closesocket(listener_);
    }
    bool accept() { return (conn_ = ::accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; }
    void send(const std::string& bytes) {
        ::send(conn_, bytes.data(), static_cast<int>(bytes.size()), 0);
    }
    // What arrives until the connection ends or `bytes` have come.
    std::string read(std::size_t bytes) {
        std::string got;
        char buf[4096];
        while (got.size() < bytes) {
            const int n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    void echo() {
        char buf[4096];
        for (;;) {
            const int n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0 || ::send(conn_, buf, n, 0) != n) break;
        }
    }
    void close() {
        ::closesocket(conn_);
        conn_ = INVALID_SOCKET;
    }

  private:
    SOCKET listener_ = INVALID_SOCKET, conn_ = INVALID_SOCKET;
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
    Winsock winsock;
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
