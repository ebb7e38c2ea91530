// Recognising a search reply and reading a device record out of it.
#pragma once

#include <cstdint>
#include <span>

#include "device_record.h"

namespace discovery {

constexpr std::size_t kSearchReceiveSize = 2048;

// Looks for "IAMI" in the buffer as zero-terminated text: only the bytes before the first
// zero byte count, and never past the buffer's end. When found, fills the record's
// ipAddress, macAddress, replyByte44, replyByte45 and deviceKind from the offsets counted
// from the marker; a field that would lie past the buffer's end reads as zero. The
// record's interfaceAddress is left to the caller. Returns whether the marker was found.
bool parseSearchReply(std::span<const std::uint8_t> buffer, DeviceRecord& record);

}  // namespace discovery
