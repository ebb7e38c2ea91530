// The address of a device as the device list shows it.
#pragma once

#include <string_view>

#include "platform/ipv4_addresses.h"

namespace links {

// Reads a dotted quad of four decimal numbers from 0 to 255, without signs, spaces or
// leading zeros (so no shorthand, octal or hexadecimal forms such as 127.1, 0177.0.0.1 or
// 0x7f000001). False, too, for an address that cannot be a device: 0.0.0.0/8 (on this
// system a connection there reaches the PC itself), the limited broadcast address
// 255.255.255.255 and multicast addresses (224.0.0.0/4).
bool parseDeviceAddress(std::string_view text, platform::Ipv4& address);

}  // namespace links
