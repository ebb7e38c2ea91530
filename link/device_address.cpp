/*
 * Reads the text once, left to right, and accepts it only when nothing is left over and the
 * address could be a device's.
 */
#include "device_address.h"

namespace links {

bool parseDeviceAddress(std::string_view text, platform::Ipv4& address) {
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (pos >= text.size() || text[pos++] != '.')) return false;
        const std::size_t start = pos;
        unsigned value = 0;
        // At most three digits, so value stays under 1000; "1.2.3.1234" leaves its last 4 for the
        // length test.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
        const std::size_t digits = pos - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        // Written part by part, so address may be partly filled on false.
        address[part] = static_cast<std::uint8_t>(value);
    }
    if (pos != text.size()) return false;
    const bool thisNetwork = address[0] == 0;
    const bool multicast = address[0] >= 224 && address[0] <= 239;
    const bool limitedBroadcast = address[0] == 255 && address[1] == 255 && address[2] == 255 && address[3] == 255;
    return !thisNetwork && !multicast && !limitedBroadcast;
}

}  // namespace links
