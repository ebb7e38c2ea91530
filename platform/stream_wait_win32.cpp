/*
 * Waits on sockets with WSAPoll and serves TCP clients through Winsock. The waker sends a datagram
 * to its own socket, which waitAny sees as readable and drains. Winsock counts its start-ups, so
 * the waker, the listener and each accepted client hold one of their own, to be given back when
 * their socket is closed. Sockets are switched to non-blocking before they are handed on, and the
 * receive and send calls rely on that mode.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "stream_wait.h"

namespace platform {
namespace {

SOCKET socketOf(SocketHandle handle) { return static_cast<SOCKET>(handle); }

// The mode belongs to the socket: recv and send below pass no flag against waiting, so a socket
// that missed this call could block them.
void neverBlock(SOCKET s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

// A datagram socket on the loopback that sends to itself: WSAPoll waits on sockets only.
Waker::Waker() {
    WSADATA data;
    // Has to succeed before any other socket call; on failure both handles stay kNoSocket.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int len = sizeof sa;
    // `sa` has port 0, so bind lets the system choose one. getsockname then reads the chosen port
    // back into `sa`, and connecting to that address makes the socket its own peer.
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        ::WSACleanup();
        return;
    }
    // Needed by drain(), whose last recv finds nothing and would otherwise wait for the next ring.
    neverBlock(s);
    // One socket serves as both ends, so the destructor closes it once.
    read_ = write_ = static_cast<SocketHandle>(s);
}

Waker::~Waker() {
    // Without a socket there is no start-up to end: the constructor either got none or has already
    // given it back.
    if (read_ == kNoSocket) return;
    ::closesocket(socketOf(read_));
    ::WSACleanup();
}

void Waker::wake() {
    const char one = 1;
    ::send(socketOf(write_), &one, 1, 0);
}

void Waker::drain() {
    char buf[64];
    // Each ring is a datagram of its own and a recv takes one at a time, so the loop runs until
    // none is left.
    while (::recv(socketOf(read_), buf, sizeof buf, 0) > 0) {
    }
}

bool waitAny(std::vector<Waited>& items, Waker& waker, int timeoutMs) {
    std::vector<WSAPOLLFD> fds;
    fds.reserve(items.size() + 1);
    for (const Waited& w : items)
        fds.push_back(
            {socketOf(w.handle),
             static_cast<short>(((w.want & kReadable) ? POLLRDNORM : 0) | ((w.want & kWritable) ? POLLWRNORM : 0)), 0});
    // Last, so that fds[i] and items[i] stay matched in the loop below.
    fds.push_back({socketOf(waker.handle()), POLLRDNORM, 0});
    if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs) == SOCKET_ERROR) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const short r = fds[i].revents;
        items[i].got = ((r & POLLRDNORM) ? kReadable : 0u) | ((r & POLLWRNORM) ? kWritable : 0u) |
                       ((r & (POLLHUP | POLLERR | POLLNVAL)) ? kHungUp : 0u);
    }
    // The ring itself is not reported: with no stream ready, each `got` is 0, as after a timeout.
    if (fds.back().revents) waker.drain();
    return true;
}

int tcpListen(const std::string& address, std::uint16_t port, SocketHandle& listener) {
    listener = kNoSocket;
    WSADATA data;
    // WSAStartup returns its error directly; WSAGetLastError cannot be relied on when the start-up
    // failed.
    if (const int started = ::WSAStartup(MAKEWORD(2, 2), &data); started != 0) return started;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(address.empty() ? "127.0.0.1" : address.c_str(), service.c_str(), &hints, &found) != 0) {
        ::WSACleanup();
        return WSAEINVAL;
    }
    const SOCKET s = ::socket(found->ai_family, SOCK_STREAM, 0);
    int error = s == INVALID_SOCKET ? ::WSAGetLastError() : 0;
    if (s != INVALID_SOCKET) {
        // One listener a port: no other program takes it over meanwhile.
        BOOL on = TRUE;
        ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
        if (::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 || ::listen(s, 4) != 0) {
            // Read before closesocket and freeaddrinfo, which could replace the last error.
            error = ::WSAGetLastError();
            ::closesocket(s);
        }
    }
    ::freeaddrinfo(found);
    // Comes after the socket is closed and the address list freed, since both still need Winsock
    // running. On success the start-up stays with the listener.
    if (error != 0) {
        ::WSACleanup();
        return error;
    }
    // Makes accept return at once when no client waits, which tcpAccept reports as kNoSocket.
    neverBlock(s);
    listener = static_cast<SocketHandle>(s);
    return 0;
}

std::uint16_t tcpLocalPort(SocketHandle listener) {
    sockaddr_storage sa{};
    int len = sizeof sa;
    if (::getsockname(socketOf(listener), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    if (sa.ss_family == AF_INET6) return ::ntohs(reinterpret_cast<sockaddr_in6&>(sa).sin6_port);
    return ::ntohs(reinterpret_cast<sockaddr_in&>(sa).sin_port);
}

// Each socket starts Winsock once more, as a connection does; tcpClose ends it.
SocketHandle tcpAccept(SocketHandle listener, std::string* peer) {
    sockaddr_storage sa{};
    int len = sizeof sa;
    const SOCKET s = ::accept(socketOf(listener), reinterpret_cast<sockaddr*>(&sa), &len);
    if (s == INVALID_SOCKET) return kNoSocket;
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    neverBlock(s);
    BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    if (peer) {
        // Both start empty, so they are valid strings to append even if getnameinfo fills in
        // nothing.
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
    return static_cast<SocketHandle>(s);
}

long tcpReceiveSome(SocketHandle socket, std::uint8_t* buffer, std::size_t size) {
    const int got = ::recv(socketOf(socket), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    if (got == SOCKET_ERROR) return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kStreamFailed;
    return got;
}

long tcpSendSome(SocketHandle socket, const char* data, std::size_t size) {
    // The cap keeps the length within an int. Of 3000000 bytes at most 1048576 are offered in one
    // call, and the returned count tells the caller where to go on.
    const int n = ::send(socketOf(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (n == SOCKET_ERROR) return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kStreamFailed;
    return n;
}

}  // namespace platform
