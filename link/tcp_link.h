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
#include <memory>
#include <mutex>
#include <cstdint>
#include <string>
#include <string_view>

#include "link.h"
#include "link/telnet_client.h"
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

// What a network link speaks on its connection: raw bytes, telnet, or telnet with RFC 2217.
enum class Telnet { None, Plain, ComPort };

class TcpLink final : public Link, public LineLink {
  public:
    explicit TcpLink(LinkWindow& window);
    ~TcpLink() override { close(); }

    // Connects to `port` of the device at `addressText` and starts receiving. On a failure
    // (CannotConnect, with the connect's code) nothing of the attempt stays open.
    LinkResult openTcpLink(std::u16string_view addressText, std::uint16_t port = kTcpPort);
    // The same to any host (a name, an IPv4 or IPv6 address), speaking `telnet`: with
    // telnet the options are agreed as the connection opens and the data's IACs doubled
    // and undoubled; with RFC 2217 the link has the remote port's line (line()).
    LinkResult openNetworkLink(const std::string& host, std::uint16_t port, Telnet telnet);
    LineLink* line() override { return telnet_ && telnet_->comPort() ? this : nullptr; }
    // RFC 2217: each change is asked of the server (true once sent); what it holds is what
    // it answered.
    bool configure(const platform::SerialSettings& settings) override;
    std::optional<platform::SerialSettings> lineHeld() const override;
    std::optional<unsigned> modemLines() const override;
    bool setModemLine(platform::ModemLine line, bool on) override;
    bool setOutputs(const platform::ModemOutputs& outputs) override;
    bool setBreak(bool on) override;
    std::string bytesOf(std::u16string_view text) const override;
    // Half-closes the connection: the device sees the end of what was sent, and its
    // replies still come until it ends its side. Always true.
    bool endSending() override;
    void close() override;
    bool isOpen() const override;
    std::size_t heldBySystem() const override { return platform::tcpUnsent(socket_); }

  private:
    void tcpReceiveLoop(std::stop_token stop);
    LinkResult started(platform::SocketHandle socket);
    std::string framed(std::string bytes) const override;
    // A telnet command for the server, after what waits (false: not open).
    bool command(std::string bytes);

    // Written by the owner only (open, close); read by all three threads.
    std::atomic<platform::SocketHandle> socket_{platform::kNoSocket};
    // Set by the receive thread when the device ended the connection; cleared at open.
    std::atomic<bool> ended_{false};
    // The receive thread's alone.
    std::uint8_t tcpReceiveBuffer_[kReceiveBufferSize] = {};
    // Telnet, when spoken: set at open; read by the receive thread, asked by the owner.
    std::unique_ptr<TelnetClient> telnet_;
    mutable std::mutex telnetMutex_;
};

}  // namespace links
