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
    ended_ = false;
    handoff_.reset();
    platform::Ipv4 address;
    if (!parseDeviceAddress(platform::encodeToLocale(addressText), address))
        return {LinkStatus::CannotConnect, kTcpFailed};
    platform::SocketHandle socket = platform::kNoSocket;
    const int result = platform::tcpConnect(address, port, kConnectTimeoutMs, socket);
    if (result != kTcpConnected) return {LinkStatus::CannotConnect, result};
    socket_ = socket;
    sendQueue_.open();
    startReceiving([this](std::stop_token stop) { tcpReceiveLoop(stop); });
    return {};
}

std::string TcpLink::bytesOf(std::u16string_view text) const { return platform::encodeToLocale(text); }

void TcpLink::tcpReceiveLoop(std::stop_token stop) {
    const auto stopped = [&] { return stop.stop_requested(); };
    while (handoff_.waitWhileBacklogOver(kReceiveBacklogLimit, stopped)) {
        const long got = platform::tcpReceive(socket_, tcpReceiveBuffer_, sizeof tcpReceiveBuffer_);
        if (got <= 0) {     // the device closed the connection, or the receive failed
            ended_ = true;  // before it is told: whoever hears of the end finds the link ended
            if (!stopped()) {
                platform::trace("link", got < 0 ? "TCP: the receive failed" : "TCP: the device ended the connection");
                window_.postLinkLost(got < 0 ? LinkLoss::Failed : LinkLoss::EndedByDevice);
            }
            platform::tcpShutdown(socket_);
            break;
        }
        handoff_.put(tcpReceiveBuffer_, static_cast<std::size_t>(got), [this] { window_.postReceived(); });
        toTap(tcpReceiveBuffer_, static_cast<std::size_t>(got), true, stop);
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
    handoff_.wakeWriters();
    joinReceiver();
    platform::tcpClose(socket);
    socket_ = platform::kNoSocket;
}

bool TcpLink::isOpen() const { return socket_ != platform::kNoSocket && !ended_ && !sendQueue_.failed(); }

}  // namespace links
