// The TCP link: the terminal's data channel to port 5000 of a device.
//
// openTcpLink() connects within 3000 ms. A send converts the text to the locale's character set
// and queues it, with nothing added; the writer thread puts it on the connection, so a
// device that reads slowly or not at all never holds up the caller. The receive thread
// reads chunks of at most 2048 bytes and hands each over exactly as read; while the owner
// lags more than a megabyte behind it stops reading, and TCP's own flow control holds the
// device back.
//
// When the device ends the connection (or a receive fails), the receive thread shuts the
// connection down and ends: the link counts as closed from then on, and a write still
// pending fails and is reported. A reset or a failed receive is also reported as the
// device lost; an orderly end is not. Only close(), on the owner's thread, closes the
// socket, after both threads have ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "link.h"
#include "platform/tcp_socket.h"

namespace links {

constexpr std::uint16_t kTcpPort = 5000;
constexpr int kConnectTimeoutMs = 3000;

// The system codes of a failed connect: those of platform::tcpConnect (kTcpRefused,
// kTcpTimedOut after 3000 ms, ...), and kTcpFailed for an address that is not a device's.
using platform::kTcpConnected;
using platform::kTcpFailed;
using platform::kTcpRefused;
using platform::kTcpTimedOut;

class TcpLink final : public Link {
  public:
    explicit TcpLink(LinkWindow& window);
    ~TcpLink() override { close(); }

    // Connects to `port` of the device at `addressText` and starts receiving. On a failure
    // (CannotConnect, with the connect's code) nothing of the attempt stays open.
    LinkResult openTcpLink(std::u16string_view addressText, std::uint16_t port = kTcpPort);
    std::string bytesOf(std::u16string_view text) const override;
    // Half-closes the connection: the device sees the end of what was sent, and its
    // replies still come until it ends its side. Always true.
    bool endSending() override;
    void close() override;
    bool isOpen() const override;
    std::size_t heldBySystem() const override { return platform::tcpUnsent(socket_); }

  private:
    void tcpReceiveLoop(std::stop_token stop);

    // Written by the owner only (open, close); read by all three threads.
    std::atomic<platform::SocketHandle> socket_{platform::kNoSocket};
    // Set by the receive thread when the device ended the connection; cleared at open.
    std::atomic<bool> ended_{false};
    // The receive thread's alone.
    std::uint8_t tcpReceiveBuffer_[kReceiveBufferSize] = {};
};

}  // namespace links
