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

std::atomic<platform::SocketHandle> tcpSocket{platform::kNoSocket};  // written by the owner only
// Set by the receive thread when the device ended the connection.
std::atomic<bool> tcpEnded{false};
std::uint8_t tcpReceiveBuffer[kReceiveBufferSize];

bool writeAll(const std::string& bytes) {
    return platform::tcpSendAll(tcpSocket, bytes.data(), bytes.size());
}

SendQueue tcpSendQueue(writeAll);

}  // namespace

int openTcpLink(std::u16string_view addressText, std::uint16_t port) {
    ThreadMark none;
    closeTcpLink(none);
    tcpEnded = false;
    platform::Ipv4 address;
    if (!parseDeviceAddress(platform::encodeToLocale(addressText), address)) return kTcpFailed;
    platform::SocketHandle socket = platform::kNoSocket;
    const int result = platform::tcpConnect(address, port, kConnectTimeoutMs, socket);
    if (result != kTcpConnected) return result;
    tcpSocket = socket;
    tcpSendQueue.open();
    return kTcpConnected;
}

int sendTcpBytes(LinkWindow& window, std::string bytes) {
    if (!tcpLinkOpen()) return -1;
    return tcpSendQueue.push(window, std::move(bytes)) ? 0 : -1;
}

int sendTcpText(LinkWindow& window, std::u16string_view text) {
    return sendTcpBytes(window, platform::encodeToLocale(text));
}

void tcpReceiveLoop(LinkWindow& window, const ThreadMark& mark) {
    ReceiveHandoff& handoff = receiveHandoff();
    const auto stop = [&] { return !mark.isSet(); };
    while (handoff.waitWhileBacklogOver(kReceiveBacklogLimit, stop)) {
        const long got = platform::tcpReceive(tcpSocket, tcpReceiveBuffer, sizeof tcpReceiveBuffer);
        if (got <= 0) {  // the device closed the connection, or the receive failed
            tcpEnded = true;
            platform::tcpShutdown(tcpSocket);
            break;
        }
        handoff.put(tcpReceiveBuffer, static_cast<std::size_t>(got),
                    [&] { window.postReceived(); });
    }
}

void closeTcpLink(ThreadMark& receiver) {
    receiver.clear();
    const platform::SocketHandle socket = tcpSocket;
    // The queue closes before the connection ends, so the write that this ends does not
    // count as a failed send.
    tcpSendQueue.close([socket] { platform::tcpShutdown(socket); });
    receiveHandoff().wakeWriters();
    receiver.join();
    platform::tcpClose(socket);
    tcpSocket = platform::kNoSocket;
}

bool tcpLinkOpen() {
    return tcpSocket != platform::kNoSocket && !tcpEnded && !tcpSendQueue.failed();
}

std::size_t tcpSendPending() { return tcpSendQueue.pending(); }

}  // namespace links
