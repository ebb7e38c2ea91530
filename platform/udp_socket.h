// IPv4 UDP sockets, as thin as the device search needs them. Every call returns false
// (or -1) on failure and leaves errno as the system set it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ipv4_addresses.h"

namespace platform {

int udpOpen();  // a socket descriptor, or -1
bool udpEnableBroadcast(int fd);
bool udpBind(int fd, const Ipv4& address, std::uint16_t port);
bool udpSendTo(int fd, const void* data, std::size_t size, const Ipv4& address, std::uint16_t port);
// Sends out of the interface numbered `interfaceIndex`, from `source` (0.0.0.0: the
// system picks), whatever address the socket is bound to.
bool udpSendVia(int fd, const void* data, std::size_t size, const Ipv4& address, std::uint16_t port,
                unsigned interfaceIndex, const Ipv4& source);
// Makes udpReceive tell on which interface each datagram arrived.
bool udpTellArrivalInterface(int fd);
bool setNonBlocking(int fd);
// One datagram into buffer: its size (0 for an empty datagram), or -1 when nothing is
// waiting or the receive failed. The sender is returned when from/fromPort are given, and
// the number of the interface it arrived on when arrivalInterface is given (0 unless the
// socket was told with udpTellArrivalInterface).
long udpReceive(int fd, void* buffer, std::size_t size, Ipv4* from = nullptr, std::uint16_t* fromPort = nullptr,
                unsigned* arrivalInterface = nullptr);
// Shuts the socket down in both directions, then closes it.
void socketClose(int fd);

}  // namespace platform
