/*
 * Waits on streams with poll and serves TCP clients through sockets that never block. The waker is
 * a pipe whose read end waitAny polls beside the caller's streams, so a byte written by another
 * thread ends the wait. tcpListen makes the listener, tcpAccept takes clients from it, and
 * tcpReceiveSome and tcpSendSome move their bytes. On kWouldBlock a caller goes back to waitAny
 * with the matching `want`.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stream_wait.h"

namespace platform {

Waker::Waker() {
    int fds[2];
    // Neither end blocks: drain() stops at an empty pipe and wake() does not stall on a full one.
    // On failure both handles stay kNoSocket, which ok() reports.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_ = fds[0];
    write_ = fds[1];
}

Waker::~Waker() {
    if (read_ != kNoSocket) ::close(static_cast<int>(read_));
    if (write_ != kNoSocket) ::close(static_cast<int>(write_));
}

void Waker::wake() {
    const char one = 1;
    [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(write_), &one, 1);  // a full pipe rings already
}

void Waker::drain() {
    char buf[64];
    // Reads until the pipe is empty, so several rings end one wait, not several.
    while (::read(static_cast<int>(read_), buf, sizeof buf) > 0) {
    }
}

bool waitAny(std::vector<Waited>& items, Waker& waker, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(items.size() + 1);
    for (const Waited& w : items)
        fds.push_back({static_cast<int>(w.handle),
                       static_cast<short>(((w.want & kReadable) ? POLLIN : 0) | ((w.want & kWritable) ? POLLOUT : 0)),
                       0});
    // The waker goes last, so that fds[i] keeps belonging to items[i].
    fds.push_back({static_cast<int>(waker.handle()), POLLIN, 0});
    int ready;
    do ready = ::poll(fds.data(), fds.size(), timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const short r = fds[i].revents;
        // poll reports a hang-up or an error without being asked, so kHungUp can come whatever
        // `want` was. It can also come with data still to read: 1 | 4 gives 5.
        items[i].got = ((r & POLLIN) ? kReadable : 0u) | ((r & POLLOUT) ? kWritable : 0u) |
                       ((r & (POLLHUP | POLLERR | POLLNVAL)) ? kHungUp : 0u);
    }
    // A ring with no stream ready returns true with each `got` at 0, just as a timeout does.
    if (fds.back().revents) waker.drain();
    return true;
}

int tcpListen(const std::string& address, std::uint16_t port, SocketHandle& listener) {
    listener = kNoSocket;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numbers only, so no name lookup can hold up the call; a host name ends in EINVAL.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(address.empty() ? "127.0.0.1" : address.c_str(), service.c_str(), &hints, &found) != 0)
        return EINVAL;
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // Lets the port be bound again while connections of an earlier listener linger in
        // TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
            // Kept before close and freeaddrinfo, which may change errno.
            error = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (error != 0) return error;
    listener = fd;
    return 0;
}

std::uint16_t tcpLocalPort(SocketHandle listener) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    if (sa.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(sa).sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in&>(sa).sin_port);
}

SocketHandle tcpAccept(SocketHandle listener, std::string* peer) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    const int fd =
        ::accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return kNoSocket;
    // Small writes go out at once instead of being held back to be merged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (peer) {
        char host[NI_MAXHOST] = "", serv[NI_MAXSERV] = "";
        ::getnameinfo(reinterpret_cast<sockaddr*>(&sa), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV);
        const bool v6 = sa.ss_family == AF_INET6;
        peer->clear();
        if (v6) peer->push_back('[');
        peer->append(host);
        if (v6) peer->push_back(']');
        peer->push_back(':');
        peer->append(serv);
    }
    return fd;
}

long tcpReceiveSome(SocketHandle socket, std::uint8_t* buffer, std::size_t size) {
    ssize_t got;
    do got = ::recv(static_cast<int>(socket), buffer, size, MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kStreamFailed;
    return got;
}

long tcpSendSome(SocketHandle socket, const char* data, std::size_t size) {
    ssize_t n;
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process; here it becomes kStreamFailed. The count may be below `size`,
    // and the caller keeps the rest.
    do n = ::send(static_cast<int>(socket), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kStreamFailed;
    return n;
}

}  // namespace platform
