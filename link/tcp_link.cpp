#include "tcp_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "device_address.h"
#include "platform/locale_codec.h"
#include "send_queue.h"

namespace links {
namespace {

// How far the window may lag behind before the receive thread stops reading.
constexpr std::size_t kReceiveBacklogLimit = 1 << 20;

std::atomic<int> tcpSocket{-1};  // written by the owner's thread only
// Set by the receive thread when the device ended the connection.
std::atomic<bool> tcpEnded{false};
sockaddr_in deviceAddress{};
std::uint8_t tcpReceiveBuffer[kReceiveBufferSize];

bool writeAll(const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(tcpSocket, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

SendQueue tcpSendQueue(writeAll);

int releaseWith(int result) {
    ThreadMark none;
    closeTcpLink(none);
    return result;
}

// Both directions of the connection end: a pending receive or send returns at once.
void shutDown(int fd) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace

int openTcpLink(std::u16string_view addressText, std::uint16_t port) {
    releaseWith(0);
    tcpEnded = false;
    tcpSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (tcpSocket < 0) return releaseWith(kTcpFailed);

    platform::Ipv4 address;
    if (!parseDeviceAddress(platform::encodeToLocale(addressText), address))
        return releaseWith(kTcpFailed);
    std::memset(&deviceAddress, 0, sizeof deviceAddress);
    deviceAddress.sin_family = AF_INET;
    deviceAddress.sin_port = htons(port);
    std::memcpy(&deviceAddress.sin_addr.s_addr, address.data(), 4);

    if (::connect(tcpSocket, reinterpret_cast<sockaddr*>(&deviceAddress), sizeof deviceAddress) !=
        0) {
        if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH)
            return releaseWith(kTcpRefused);
        if (errno != EINPROGRESS) return releaseWith(kTcpFailed);
        pollfd pfd{tcpSocket, POLLOUT, 0};
        int ready;
        do ready = ::poll(&pfd, 1, kConnectTimeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready == 0) return releaseWith(kTcpTimedOut);
        if (ready < 0) return releaseWith(kTcpFailed);
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(tcpSocket, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            return releaseWith(kTcpFailed);
        if (error != 0) return releaseWith(kTcpRefused);
    }
    ::fcntl(tcpSocket, F_SETFL, ::fcntl(tcpSocket, F_GETFL) & ~O_NONBLOCK);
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
        ssize_t got;
        do got = ::recv(tcpSocket, tcpReceiveBuffer, sizeof tcpReceiveBuffer, 0);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {  // the device closed the connection, or the receive failed
            tcpEnded = true;
            shutDown(tcpSocket);
            break;
        }
        handoff.put(tcpReceiveBuffer, static_cast<std::size_t>(got),
                    [&] { window.postReceived(); });
    }
}

void closeTcpLink(ThreadMark& receiver) {
    receiver.clear();
    const int fd = tcpSocket;
    // The queue closes before the connection ends, so the write that this ends does not
    // count as a failed send.
    tcpSendQueue.close([fd] { shutDown(fd); });
    receiveHandoff().wakeWriters();
    receiver.join();
    if (fd >= 0) ::close(fd);
    tcpSocket = -1;
}

bool tcpLinkOpen() { return tcpSocket >= 0 && !tcpEnded && !tcpSendQueue.failed(); }

std::size_t tcpSendPending() { return tcpSendQueue.pending(); }

}  // namespace links
