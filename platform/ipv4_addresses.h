// The machine's IPv4 interface addresses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Ipv4 = std::array<std::uint8_t, 4>;  // first byte = first number of the dotted form

struct InterfaceAddress {
    Ipv4 address{};
    // False when the interface is down or has no carrier: such an address cannot carry a
    // broadcast, the way a disconnected or deleted address cannot elsewhere.
    bool usable = false;
    std::string interfaceName;
    unsigned interfaceIndex = 0;  // the kernel's number for the interface; 0 when unknown
};

// Every IPv4 address of every interface, in the order the kernel lists them.
// An empty list when the table cannot be read.
std::vector<InterfaceAddress> listIpv4Addresses();

}  // namespace platform
