#include "tcp_link.h"

#include <atomic>
#include <cstring>

#include "device_address.h"
#include "platform/locale_codec.h"
#include "platform/tcp_socket.h"
#include "send_queue.h"

namespace links {
namespace {

// How far the window may lag behind before the receive thread stops reading.
constexpr std::size_t kReceiveBacklogLimit = 1 << 20;

bool writeAll(const std::string& bytes);

// The state of the one TCP link. The owner's thread is the one that opens, sends and
// closes (the window's, or the bridge's); the receive thread and the writer thread run
// between its open and its close, which joins them.
struct TcpLinkState {
    // Written by the owner only (open, close); read by all three threads.
    std::atomic<platform::SocketHandle> socket{platform::kNoSocket};
    // Set by the receive thread when the device ended the connection; cleared at open.
    std::atomic<bool> ended{false};
    // The receive thread's alone.
    std::uint8_t receiveBuffer[kReceiveBufferSize] = {};
    // Guarded by its own lock; the writer thread drains it onto the socket.
    SendQueue sendQueue{writeAll};
};

TcpLinkState tcp;

bool writeAll(const std::string& bytes) {
    return platform::tcpSendAll(tcp.socket, bytes.data(), bytes.size());
}

}  // namespace

int openTcpLink(std::u16string_view addressText, std::uint16_t port) {
    ThreadMark none;
    closeTcpLink(none);
    tcp.ended = false;
    platform::Ipv4 address;
    if (!parseDeviceAddress(platform::encodeToLocale(addressText), address)) return kTcpFailed;
    platform::SocketHandle socket = platform::kNoSocket;
    const int result = platform::tcpConnect(address, port, kConnectTimeoutMs, socket);
    if (result != kTcpConnected) return result;
    tcp.socket = socket;
    tcp.sendQueue.open();
    return kTcpConnected;
}

int sendTcpBytes(LinkWindow& window, std::string bytes) {
    if (!tcpLinkOpen()) return -1;
    return tcp.sendQueue.push(window, std::move(bytes)) ? 0 : -1;
}

int sendTcpText(LinkWindow& window, std::u16string_view text) {
    return sendTcpBytes(window, platform::encodeToLocale(text));
}

void tcpReceiveLoop(LinkWindow& window, const ThreadMark& mark) {
    ReceiveHandoff& handoff = receiveHandoff();
    const auto stop = [&] { return !mark.isSet(); };
    while (handoff.waitWhileBacklogOver(kReceiveBacklogLimit, stop)) {
        const long got =
            platform::tcpReceive(tcp.socket, tcp.receiveBuffer, sizeof tcp.receiveBuffer);
        if (got <= 0) {  // the device closed the connection, or the receive failed
            if (got < 0 && mark.isSet()) window.postLinkLost();
            tcp.ended = true;
            platform::tcpShutdown(tcp.socket);
            break;
        }
        handoff.put(tcp.receiveBuffer, static_cast<std::size_t>(got),
                    [&] { window.postReceived(); });
    }
}

void closeTcpLink(ThreadMark& receiver) {
    receiver.clear();
    const platform::SocketHandle socket = tcp.socket;
    // The queue closes before the connection ends, so the write that this ends does not
    // count as a failed send.
    tcp.sendQueue.close([socket] { platform::tcpShutdown(socket); });
    receiveHandoff().wakeWriters();
    receiver.join();
    platform::tcpClose(socket);
    tcp.socket = platform::kNoSocket;
}

bool endTcpSending() {
    platform::tcpShutdownSend(tcp.socket);
    return true;
}

bool tcpLinkOpen() {
    return tcp.socket != platform::kNoSocket && !tcp.ended && !tcp.sendQueue.failed();
}

std::size_t tcpSendPending() { return tcp.sendQueue.pending(); }

}  // namespace links
