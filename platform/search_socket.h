// The datagram socket of a device search: it searches from one interface address, so its
// broadcasts leave from that address out of that interface, and it receives what arrives
// on that interface, sent to that address or by broadcast.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ipv4_addresses.h"

namespace platform {

// The system's sockets for one search: false when they cannot be used at all.
bool socketsStart();
void socketsStop();

class SearchSocket {
  public:
    ~SearchSocket() { close(); }

    bool open();
    bool enableBroadcast();
    bool bind(const InterfaceAddress& entry);  // port 0: the system picks it
    // Sends to 255.255.255.255 at `port`.
    bool broadcast(const std::uint8_t* data, std::size_t size, std::uint16_t port);
    void setNonBlocking();
    // One datagram that arrived on the interface: its size (0 for an empty one), or -1
    // when none waits or the receive failed.
    long receive(std::uint8_t* buffer, std::size_t size);
    // Shuts the socket down both ways and closes it; nothing when it is not open.
    void close();

  private:
    std::intptr_t handle_ = -1;
    InterfaceAddress entry_;
};

}  // namespace platform
