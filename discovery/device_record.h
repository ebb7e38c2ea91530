// A device found by the search, and the table of the devices of the latest search.
#pragma once

#include <array>
#include <cstdint>

namespace discovery {

struct DeviceRecord {
    std::array<std::uint8_t, 4> ipAddress{};         // as the reply carries it
    std::array<std::uint8_t, 6> macAddress{};        // first byte first
    std::array<std::uint8_t, 4> interfaceAddress{};  // local address whose socket got the reply
    std::uint8_t replyByte44 = 0;
    std::uint8_t replyByte45 = 0;
    std::uint8_t deviceKind = 0;  // 2 when reply byte 48 is 2 or 3, else 1
};

constexpr std::size_t kDeviceTableSize = 4;

// Written from index 0 by every search and never cleared: records beyond the count of
// the latest search keep older contents and are never shown.
extern std::array<DeviceRecord, kDeviceTableSize> deviceTable;

}  // namespace discovery
