#include "device_rows.h"

#include <cstdio>

namespace discovery {

std::string formatIpAddress(const DeviceRecord& record) {
    char text[16];
    const auto& b = record.ipAddress;
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

std::string formatMacAddress(const DeviceRecord& record) {
    char text[18];
    const auto& b = record.macAddress;
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

}  // namespace discovery
