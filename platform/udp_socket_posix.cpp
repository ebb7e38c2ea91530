#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "udp_socket.h"

namespace platform {
namespace {

sockaddr_in toSockaddr(const Ipv4& address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
    return sa;
}

}  // namespace

int udpOpen() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

bool udpEnableBroadcast(int fd) {
    int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool udpBind(int fd, const Ipv4& address, std::uint16_t port) {
    sockaddr_in sa = toSockaddr(address, port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool udpSendTo(int fd, const void* data, std::size_t size, const Ipv4& address,
               std::uint16_t port) {
    sockaddr_in sa = toSockaddr(address, port);
    ssize_t sent;
    do {
        sent = ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0;
}

bool setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

long udpReceive(int fd, void* buffer, std::size_t size, Ipv4* from, std::uint16_t* fromPort) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t got;
    do {
        got = ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    } while (got < 0 && errno == EINTR);
    if (got >= 0) {
        if (from) std::memcpy(from->data(), &sa.sin_addr.s_addr, 4);
        if (fromPort) *fromPort = ntohs(sa.sin_port);
    }
    return got;
}

void socketClose(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace platform
