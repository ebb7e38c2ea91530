/*
 * Opens, drives and closes TCP streams over POSIX sockets. Both connect calls end in connectTo,
 * which dials without blocking so that poll can bound the wait, and sets the handle only on
 * success; a failed attempt closes its descriptor and leaves kNoSocket. A connected socket is
 * blocking again, which the send and receive loops rely on. The shutdown and close calls pass over
 * kNoSocket, so they may follow a failed attempt; sending and receiving need a real handle.
 */
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "tcp_socket.h"

namespace platform {
namespace {

int fdOf(SocketHandle s) { return static_cast<int>(s); }

}  // namespace

namespace {

// Connects to `sa` within timeoutMs (see tcpConnect).
int connectTo(const sockaddr* sa, socklen_t length, int timeoutMs, SocketHandle& socket) {
    socket = kNoSocket;
    const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kTcpFailed;
    const auto fail = [fd](int result) {
        ::close(fd);
        return result;
    };
    if (::connect(fd, sa, length) != 0) {
        if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH) return fail(kTcpRefused);
        if (errno != EINPROGRESS) return fail(kTcpFailed);
        pollfd pfd{fd, POLLOUT, 0};
        int ready;
        do ready = ::poll(&pfd, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready == 0) return fail(kTcpTimedOut);
        if (ready < 0) return fail(kTcpFailed);
        // A ready poll tells only that the attempt has ended, not how; the outcome waits in
        // SO_ERROR, where 0 means connected.
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return fail(kTcpFailed);
        if (error != 0) return fail(kTcpRefused);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    socket = fd;
    return kTcpConnected;
}

}  // namespace

int tcpConnect(const Ipv4& address, std::uint16_t port, int timeoutMs, SocketHandle& socket) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
    return connectTo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, timeoutMs, socket);
}

int tcpConnectHost(const std::string& host, std::uint16_t port, int timeoutMs, SocketHandle& socket) {
    socket = kNoSocket;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;  // loopback too, on a machine with no other address
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return kTcpNoSuchHost;
    // The clock starts after the name lookup, so the time the lookup takes is not charged to
    // timeoutMs.
    const auto start = std::chrono::steady_clock::now();
    int result = kTcpFailed;
    for (const addrinfo* a = found; a && result != kTcpConnected; a = a->ai_next) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // The addresses share one budget: with timeoutMs 3000 and 1200 ms spent on the first, the
        // second gets 1800 ms.
        const int left = timeoutMs - static_cast<int>(spent.count());
        if (left <= 0) {
            result = kTcpTimedOut;
            break;
        }
        result = connectTo(a->ai_addr, a->ai_addrlen, left, socket);
    }
    ::freeaddrinfo(found);
    return result;
}

std::size_t tcpUnsent(SocketHandle socket) {
    int unsent = 0;
    // A failed query gives 0 just as an empty queue does, so 0 alone does not prove that the data
    // went out.
    if (socket == kNoSocket || ::ioctl(static_cast<int>(socket), SIOCOUTQ, &unsent) != 0 || unsent < 0) return 0;
    return static_cast<std::size_t>(unsent);
}

bool tcpSendAll(SocketHandle socket, const char* data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which ends
        // the process by default. A send may take part of the data, so the loop moves on by n;
        // after false, some bytes may already be out.
        const ssize_t n = ::send(fdOf(socket), data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gives 0 once the peer has ended its sending side, and -1 on failure with errno set.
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
