#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tcp_socket.h"

namespace platform {
namespace {

int fdOf(SocketHandle s) { return static_cast<int>(s); }

}  // namespace

int tcpConnect(const Ipv4& address, std::uint16_t port, int timeoutMs, SocketHandle& socket) {
    socket = kNoSocket;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kTcpFailed;
    const auto fail = [fd](int result) {
        ::close(fd);
        return result;
    };
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH) return fail(kTcpRefused);
        if (errno != EINPROGRESS) return fail(kTcpFailed);
        pollfd pfd{fd, POLLOUT, 0};
        int ready;
        do ready = ::poll(&pfd, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready == 0) return fail(kTcpTimedOut);
        if (ready < 0) return fail(kTcpFailed);
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return fail(kTcpFailed);
        if (error != 0) return fail(kTcpRefused);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    socket = fd;
    return kTcpConnected;
}

std::size_t tcpUnsent(SocketHandle socket) {
    int unsent = 0;
    if (socket == kNoSocket || ::ioctl(static_cast<int>(socket), SIOCOUTQ, &unsent) != 0 || unsent < 0) return 0;
    return static_cast<std::size_t>(unsent);
}

bool tcpSendAll(SocketHandle socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fdOf(socket), data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long tcpReceive(SocketHandle socket, std::uint8_t* buffer, std::size_t size) {
    ssize_t got;
    do got = ::recv(fdOf(socket), buffer, size, 0);
    while (got < 0 && errno == EINTR);
    return got;
}

void tcpShutdown(SocketHandle socket) {
    if (socket != kNoSocket) ::shutdown(fdOf(socket), SHUT_RDWR);
}

void tcpShutdownSend(SocketHandle socket) {
    if (socket != kNoSocket) ::shutdown(fdOf(socket), SHUT_WR);
}

void tcpClose(SocketHandle socket) {
    if (socket != kNoSocket) ::close(fdOf(socket));
}

}  // namespace platform
