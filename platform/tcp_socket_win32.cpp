/*
 * Provides the same TCP calls over Winsock. connectTo bounds the wait with an event object, then
 * returns the socket to blocking mode for the send and receive calls. Winsock counts its startups
 * per process: a successful connectTo leaves one count open for tcpClose to give back, and
 * tcpConnectHost holds another of its own around the name lookup. Besides the kTcp results, the
 * connect calls can return a WSAStartup error or the code of the wait as it came.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tcp_socket.h"

namespace platform {
namespace {

SOCKET socketOf(SocketHandle handle) { return static_cast<SOCKET>(handle); }

}  // namespace

// Winsock is started for each connection and ended when it closes (or the attempt fails).
namespace {

int connectTo(const sockaddr* sa, int length, int timeoutMs, SocketHandle& socket) {
    socket = kNoSocket;
    WSADATA data;
    if (const int started = ::WSAStartup(MAKEWORD(2, 2), &data); started != 0) return started;
    const SOCKET s = ::socket(sa->sa_family, SOCK_STREAM, 0);
    WSAEVENT event = WSA_INVALID_EVENT;
    // Undoes whatever exists so far, which is why it captures by reference: event is still invalid
    // here and is filled in later. WSACleanup comes last because the calls before it need Winsock
    // running.
    const auto release = [&](int result) {
        if (event != WSA_INVALID_EVENT) ::WSACloseEvent(event);
        if (s != INVALID_SOCKET) {
            ::shutdown(s, SD_BOTH);
            ::closesocket(s);
        }
        ::WSACleanup();
        return result;
    };
    event = ::WSACreateEvent();
    if (event == WSA_INVALID_EVENT) return release(kTcpNoEvent);
    // This also makes the socket non-blocking, so connect returns at once with WSAEWOULDBLOCK and
    // the event reports the end. If socket() failed, the invalid handle is caught here.
    if (::WSAEventSelect(s, event, FD_CONNECT) == SOCKET_ERROR) return release(kTcpFailed);
    if (::connect(s, sa, length) == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return release(kTcpFailed);
    const DWORD waited = ::WSAWaitForMultipleEvents(1, &event, FALSE, timeoutMs, FALSE);
    // When the time runs out, the result is WSA_WAIT_TIMEOUT itself.
    if (waited != WSA_WAIT_EVENT_0) return release(static_cast<int>(waited));
    WSANETWORKEVENTS events{};
    if (::WSAEnumNetworkEvents(s, event, &events) == SOCKET_ERROR) return release(kTcpFailed);
    if ((events.lNetworkEvents & FD_CONNECT) && events.iErrorCode[FD_CONNECT_BIT] != 0) return release(kTcpRefused);
    // The socket goes back to blocking only after the event association is gone.
    ::WSAEventSelect(s, nullptr, 0);
    ::WSACloseEvent(event);
    // Zero switches non-blocking mode off; Winsock refuses that with WSAEINVAL while an event
    // selection is active.
    u_long blocking = 0;
    ::ioctlsocket(s, FIONBIO, &blocking);
    // The system says not how much it still holds: it is kept to a small buffer instead.
    int buffer = 64 * 1024;
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    socket = static_cast<SocketHandle>(s);
    return kTcpConnected;
}

}  // namespace

int tcpConnect(const Ipv4& address, std::uint16_t port, int timeoutMs, SocketHandle& socket) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
    return connectTo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, timeoutMs, socket);
}

int tcpConnectHost(const std::string& host, std::uint16_t port, int timeoutMs, SocketHandle& socket) {
    socket = kNoSocket;
    WSADATA data;
    // getaddrinfo needs Winsock before connectTo has started it. Both ways out below give this
    // count back, and a connected socket lives on by the count connectTo took.
    if (const int started = ::WSAStartup(MAKEWORD(2, 2), &data); started != 0) return started;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        ::WSACleanup();
        return kTcpNoSuchHost;
    }
    const DWORD start = ::GetTickCount();
    int result = kTcpFailed;
    for (const addrinfo* a = found; a && result != kTcpConnected; a = a->ai_next) {
        // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFF00 to
        // 0x00000100 it is 0x200, that is 512 ms.
        const int left = timeoutMs - static_cast<int>(::GetTickCount() - start);
        if (left <= 0) {
            result = kTcpTimedOut;
            break;
        }
        result = connectTo(a->ai_addr, static_cast<int>(a->ai_addrlen), left, socket);
    }
    ::freeaddrinfo(found);
    ::WSACleanup();
    return result;
}

std::size_t tcpUnsent(SocketHandle) { return 0; }

bool tcpSendAll(SocketHandle socket, const char* data, std::size_t size) {
    while (size > 0) {
        // send takes its length as an int, so a large size goes out in chunks of at most 1 MiB:
        // 2.5 MiB as 1, 1 and 0.5 when each is taken whole.
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
        const int n = ::send(socketOf(socket), data, chunk, 0);
        if (n == SOCKET_ERROR || n == 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gives 0 once the peer has ended its sending side. The size has to fit an int.
long tcpReceive(SocketHandle socket, std::uint8_t* buffer, std::size_t size) {
    const int got = ::recv(socketOf(socket), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    return got == SOCKET_ERROR ? -1 : got;
}

// A shutdown does not end a receive that waits on another thread here: the pending
// operations of the socket are cancelled as well.
void tcpShutdown(SocketHandle socket) {
    if (socket == kNoSocket) return;
    ::shutdown(socketOf(socket), SD_BOTH);
    ::CancelIoEx(reinterpret_cast<HANDLE>(socketOf(socket)), nullptr);
}

void tcpShutdownSend(SocketHandle socket) {
    if (socket != kNoSocket) ::shutdown(socketOf(socket), SD_SEND);
}

// The cleanup pairs with the startup in connectTo, so a handle is closed exactly once: a second
// call would give back a count that another connection needs. A failed attempt has already
// returned its own, hence the early return.
void tcpClose(SocketHandle socket) {
    if (socket == kNoSocket) return;
    ::closesocket(socketOf(socket));
    ::WSACleanup();
}

}  // namespace platform
