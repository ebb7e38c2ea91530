// The device list's row texts.
#pragma once

#include <cstdint>
#include <string>

#include "device_record.h"

namespace discovery {

std::string formatIpAddress(const DeviceRecord& record);   // "10.0.0.5"
std::string formatMacAddress(const DeviceRecord& record);  // "00:1A:2B:3C:4D:5E"

}  // namespace discovery
