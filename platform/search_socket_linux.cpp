#include <unistd.h>

#include <cstring>

#include "search_socket.h"
#include "udp_socket.h"

namespace platform {

// Sockets need no start-up here; a probe tells whether IPv4 datagram sockets exist.
bool socketsStart() {
    const int probe = udpOpen();
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

void socketsStop() {}

bool SearchSocket::open() {
    handle_ = udpOpen();
    return handle_ >= 0;
}

bool SearchSocket::enableBroadcast() { return udpEnableBroadcast(static_cast<int>(handle_)); }

// A socket bound to one address receives no broadcast here, and a device that answers
// from outside the PC's subnet has to answer by broadcast. So the socket is bound to every
// address, each request names its source address and interface, and only the datagrams
// that arrive on that interface count.
bool SearchSocket::bind(const InterfaceAddress& entry) {
    const int fd = static_cast<int>(handle_);
    if (entry.interfaceIndex == 0 || !udpTellArrivalInterface(fd) || !udpBind(fd, {0, 0, 0, 0}, 0)) return false;
    entry_ = entry;
    return true;
}

bool SearchSocket::broadcast(const std::uint8_t* data, std::size_t size, std::uint16_t port) {
    return udpSendVia(static_cast<int>(handle_), data, size, {255, 255, 255, 255}, port, entry_.interfaceIndex,
                      entry_.address);
}

void SearchSocket::setNonBlocking() { platform::setNonBlocking(static_cast<int>(handle_)); }

long SearchSocket::receive(std::uint8_t* buffer, std::size_t size) {
    for (;;) {
        unsigned arrival = 0;
        const long got = udpReceive(static_cast<int>(handle_), buffer, size, nullptr, nullptr, &arrival);
        if (got < 0 || arrival == entry_.interfaceIndex) return got;
        std::memset(buffer, 0, size);  // another interface's datagram leaves no trace
    }
}

void SearchSocket::close() {
    if (handle_ < 0) return;
    socketClose(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace platform
