#include <winsock2.h>

#include <cstring>

#include "search_socket.h"

namespace platform {
namespace {

SOCKET socketOf(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

// Winsock 2.2 for one search. A system without the protocol "udp" has no search either.
bool socketsStart() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    if (::getprotobyname("udp") == nullptr) {
        ::WSACleanup();
        return false;
    }
    return true;
}

void socketsStop() { ::WSACleanup(); }

bool SearchSocket::open() {
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return false;
    handle_ = static_cast<std::intptr_t>(s);
    return true;
}

bool SearchSocket::enableBroadcast() {
    const int on = 1;
    return ::setsockopt(socketOf(handle_), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) ==
           0;
}

// A socket bound to an interface's address receives both what is sent to that address
// and the broadcasts that arrive on that interface.
bool SearchSocket::bind(const InterfaceAddress& entry) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr.s_addr, entry.address.data(), 4);
    entry_ = entry;
    return ::bind(socketOf(handle_), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool SearchSocket::broadcast(const std::uint8_t* data, std::size_t size, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(port);
    sa.sin_addr.s_addr = INADDR_BROADCAST;
    return ::sendto(socketOf(handle_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                    reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != SOCKET_ERROR;
}

void SearchSocket::setNonBlocking() {
    u_long on = 1;
    ::ioctlsocket(socketOf(handle_), FIONBIO, &on);
}

long SearchSocket::receive(std::uint8_t* buffer, std::size_t size) {
    const int got =
        ::recvfrom(socketOf(handle_), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0, nullptr, nullptr);
    if (got != SOCKET_ERROR) return got;
    // A datagram longer than the buffer still arrived: its first `size` bytes count.
    return ::WSAGetLastError() == WSAEMSGSIZE ? static_cast<long>(size) : -1;
}

void SearchSocket::close() {
    if (handle_ == -1) return;
    ::shutdown(socketOf(handle_), SD_BOTH);
    ::closesocket(socketOf(handle_));
    handle_ = -1;
}

}  // namespace platform
