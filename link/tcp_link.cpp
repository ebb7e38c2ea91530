/*
 * Carries the link over a TCP connection, raw or with telnet on top. Both ways of opening connect
 * first and then share started(), which readies the state and the send queue before the receive
 * thread runs. That thread takes telnet out of what arrives, hands the data to the owner and the
 * tap, and queues telnet's answers behind the sends already waiting. The remote port's line is set
 * by telnet commands and known only from the server's answers.
 */
#include "tcp_link.h"

#include "device_address.h"
#include "platform/locale_codec.h"
#include "platform/trace.h"

namespace links {
namespace {

// How far the owner may lag behind before the receive thread stops reading.
constexpr std::size_t kReceiveBacklogLimit = 1 << 20;

}  // namespace

TcpLink::TcpLink(LinkWindow& window)
    : Link(window,
           [this](const std::string& bytes) { return platform::tcpSendAll(socket_, bytes.data(), bytes.size()); }) {}

LinkResult TcpLink::openTcpLink(std::u16string_view addressText, std::uint16_t port) {
    close();
    // The receive loop tests telnet_ without the lock, so the client is replaced only after
    // close() has joined that thread.
    telnet_.reset();
    platform::Ipv4 address;
    if (!parseDeviceAddress(platform::encodeToLocale(addressText), address))
        return {LinkStatus::CannotConnect, kTcpFailed};
    platform::SocketHandle socket = platform::kNoSocket;
    const int result = platform::tcpConnect(address, port, kConnectTimeoutMs, socket);
    if (result != kTcpConnected) return {LinkStatus::CannotConnect, result};
    return started(socket);
}

LinkResult TcpLink::openNetworkLink(const std::string& host, std::uint16_t port, Telnet telnet) {
    close();
    telnet_.reset();
    platform::SocketHandle socket = platform::kNoSocket;
    const int result = platform::tcpConnectHost(host, port, kConnectTimeoutMs, socket);
    if (result != kTcpConnected) return {LinkStatus::CannotConnect, result};
    // Made before started() launches the receive thread, whose first chunk may already hold telnet
    // commands.
    if (telnet != Telnet::None) telnet_ = std::make_unique<TelnetClient>(telnet == Telnet::ComPort);
    const LinkResult opened = started(socket);
    if (telnet_) command(telnet_->greeting());
    return opened;
}

LinkResult TcpLink::started(platform::SocketHandle socket) {
    // Everything up to the queue is set before the thread starts, since the loop uses socket_ at
    // once and may set ended_ straight away.
    ended_ = false;
    handoff_.reset();
    socket_ = socket;
    sendQueue_.open();
    startReceiving([this](std::stop_token stop) { tcpReceiveLoop(stop); });
    return {};
}

// With telnet 41 FF 42 becomes 41 FF FF 42, so the peer does not take the data byte FF for the
// start of a command.
std::string TcpLink::framed(std::string bytes) const {
    if (!telnet_) return bytes;
    std::string out;
    telnet::escape(bytes, out);
    return out;
}

// Pushes the bytes without framed(): the IACs that begin and end a command must stay single.
bool TcpLink::command(std::string bytes) { return isOpen() && sendQueue_.push(std::move(bytes)); }

bool TcpLink::configure(const platform::SerialSettings& settings) {
    return line() && platform::isValid(settings) && command(TelnetClient::setLine(settings));
}

std::optional<platform::SerialSettings> TcpLink::lineHeld() const {
    // The receive thread changes the client's line and modem state under this mutex while the
    // owner asks for it.
    std::lock_guard lock(telnetMutex_);
    return telnet_ ? telnet_->line() : std::nullopt;
}

std::optional<unsigned> TcpLink::modemLines() const {
    std::lock_guard lock(telnetMutex_);
    return telnet_ ? telnet_->modemLines() : std::nullopt;
}

bool TcpLink::setModemLine(platform::ModemLine which, bool on) {
    return line() && command(TelnetClient::setOutput(which, on));
}

bool TcpLink::setOutputs(const platform::ModemOutputs& outputs) {
    bool ok = true;
    if (outputs.dtr) ok = setModemLine(platform::kDtr, *outputs.dtr) && ok;
    // The call stands before "&& ok", so RTS is still asked for when DTR failed. An output without
    // a value is left alone, and with neither given the result is true.
    if (outputs.rts) ok = setModemLine(platform::kRts, *outputs.rts) && ok;
    return ok;
}

bool TcpLink::setBreak(bool on) { return line() && command(TelnetClient::setBreak(on)); }

std::string TcpLink::bytesOf(std::u16string_view text) const { return platform::encodeToLocale(text); }

void TcpLink::tcpReceiveLoop(std::stop_token stop) {
    const auto stopped = [&] { return stop.stop_requested(); };
    while (handoff_.waitWhileBacklogOver(kReceiveBacklogLimit, stopped)) {
        const long got = platform::tcpReceive(socket_, tcpReceiveBuffer_, sizeof tcpReceiveBuffer_);
        if (got <= 0) {     // the device closed the connection, or the receive failed
            ended_ = true;  // before it is told: whoever hears of the end finds the link ended
            // A receive also ends when close() shuts the connection down; with the stop requested
            // that is no loss and is not reported.
            if (!stopped()) {
                platform::trace("link", got < 0 ? "TCP: the receive failed" : "TCP: the device ended the connection");
                window_.postLinkLost(got < 0 ? LinkLoss::Failed : LinkLoss::EndedByDevice);
            }
            // Shut down, not closed: the writer may still be using the handle, and a closed one
            // could be given out again by the system under it.
            platform::tcpShutdown(socket_);
            break;
        }
        const auto* bytes = tcpReceiveBuffer_;
        std::size_t size = static_cast<std::size_t>(got);
        std::string data, reply;
        if (telnet_) {  // the data without the protocol; the answers go back at once
            {
                std::lock_guard lock(telnetMutex_);
                telnet_->read(std::string_view(reinterpret_cast<const char*>(bytes), size), data, reply);
            }
            if (!reply.empty()) command(std::move(reply));
            // From here the bytes are those in data, which lives until the end of this pass.
            bytes = reinterpret_cast<const std::uint8_t*>(data.data());
            size = data.size();
            // A chunk of telnet commands alone holds nothing for the owner, so no window message
            // is posted.
            if (size == 0) continue;
        }
        handoff_.put(bytes, size, [this] { window_.postReceived(); });
        toTap(bytes, size, true, stop);
    }
}

bool TcpLink::endSending() {
    platform::tcpShutdownSend(socket_);
    return true;
}

void TcpLink::close() {
    requestReceiverStop();
    const platform::SocketHandle socket = socket_;
    // The queue closes before the connection ends, so the write that this ends does not
    // count as a failed send.
    sendQueue_.close([socket] { platform::tcpShutdown(socket); });
    // The receive thread may be waiting for the backlog to shrink instead of receiving; without
    // this wake the join could wait on an owner that is itself waiting here.
    handoff_.wakeWriters();
    joinReceiver();
    platform::tcpClose(socket);
    socket_ = platform::kNoSocket;
}

// The link can count as closed while the socket is still held: the receive thread sets ended_, and
// a failed write marks the queue.
bool TcpLink::isOpen() const { return socket_ != platform::kNoSocket && !ended_ && !sendQueue_.failed(); }

}  // namespace links
