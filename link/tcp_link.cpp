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
#include <mutex>

#include "platform/locale_codec.h"

namespace links {
namespace {

std::mutex closeMutex;  // the window's close and the receive thread's close never interleave
std::atomic<int> tcpSocket{-1};  // read by the receive thread while the window may close it
sockaddr_in deviceAddress{};
std::uint8_t tcpReceiveBuffer[kReceiveBufferSize];

int releaseWith(int result) {
    if (tcpSocket >= 0) ::close(tcpSocket);
    tcpSocket = -1;
    return result;
}

}  // namespace

int openTcpLink(std::u16string_view addressText, std::uint16_t port) {
    closeTcpLink();
    tcpSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (tcpSocket < 0) return releaseWith(kTcpFailed);

    std::memset(&deviceAddress, 0, sizeof deviceAddress);
    deviceAddress.sin_family = AF_INET;
    deviceAddress.sin_port = htons(port);
    // The address text of a device row is at most 15 bytes ("255.255.255.255").
    const std::string text = platform::encodeToLocale(addressText);
    if (text.size() > 15 || ::inet_aton(text.c_str(), &deviceAddress.sin_addr) == 0)
        return releaseWith(kTcpFailed);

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
    return kTcpConnected;
}

int sendTcpBytes(const void* data, std::size_t size) {
    const int fd = tcpSocket;
    if (fd < 0) return -1;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n, size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int sendTcpText(std::u16string_view text) {
    const std::string bytes = platform::encodeToLocale(text);
    return sendTcpBytes(bytes.data(), bytes.size());
}

void tcpReceiveLoop(LinkWindow& window, const ThreadMark& mark) {
    std::memset(tcpReceiveBuffer, 0, sizeof tcpReceiveBuffer);
    ReceiveHandoff& handoff = receiveHandoff();
    while (mark.isSet()) {
        if (!handoff.waitUntilFree([&] { return !mark.isSet(); })) break;
        std::memset(tcpReceiveBuffer, 0, sizeof tcpReceiveBuffer);
        ssize_t got;
        do got = ::recv(tcpSocket, tcpReceiveBuffer, sizeof tcpReceiveBuffer, 0);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {  // the device closed the connection, or the receive failed
            closeTcpLink();
            break;
        }
        handoff.put(tcpReceiveBuffer, static_cast<std::size_t>(got),
                    [&] { window.postReceived(); });
    }
}

void shutdownTcpLink() {
    std::lock_guard lock(closeMutex);
    if (tcpSocket >= 0) ::shutdown(tcpSocket, SHUT_RDWR);
}

void closeTcpLink() {
    std::lock_guard lock(closeMutex);
    if (tcpSocket < 0) return;
    ::shutdown(tcpSocket, SHUT_RDWR);
    ::close(tcpSocket);
    tcpSocket = -1;
}

bool tcpLinkOpen() { return tcpSocket >= 0; }

}  // namespace links
