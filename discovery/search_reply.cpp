/*
 * Finds the marker in the received bytes and reads the record's fields at fixed distances from it,
 * wherever in the datagram it stands.
 */
#include "search_reply.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace discovery {

bool parseSearchReply(std::span<const std::uint8_t> buffer, DeviceRecord& record) {
    if (buffer.empty()) return false;
    const auto* chars = reinterpret_cast<const char*>(buffer.data());
    std::string_view text(chars, ::strnlen(chars, buffer.size()));
    const std::size_t marker = text.find("IAMI");
    if (marker == std::string_view::npos) return false;

    // Bytes past the buffer's end read as zero, like the zeroed tail of a short datagram.
    auto byteAt = [&](std::size_t offset) -> std::uint8_t {
        // With the marker at 3, offset 11 reads buffer[14].
        const std::size_t at = marker + offset;
        return at < buffer.size() ? buffer[at] : 0;
    };
    // The MAC address directly follows the four-byte marker; the record is left untouched until
    // the marker has been found.
    for (std::size_t i = 0; i < record.macAddress.size(); ++i) record.macAddress[i] = byteAt(4 + i);
    for (std::size_t i = 0; i < record.ipAddress.size(); ++i) record.ipAddress[i] = byteAt(11 + i);
    record.replyByte44 = byteAt(44);
    record.replyByte45 = byteAt(45);
    const std::uint8_t kind = byteAt(48);
    record.deviceKind = (kind == 2 || kind == 3) ? 2 : 1;
    return true;
}

}  // namespace discovery
