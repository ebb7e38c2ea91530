// RFC 2217's COM-PORT-OPTION in bytes, for its server and its client alike: the commands
// (a server answers each with the command + 100) and how the line's values are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_settings.h"

namespace links::comport {

enum : std::uint8_t {
    kSignature = 0,
    kSetBaud = 1,
    kSetDataSize = 2,
    kSetParity = 3,
    kSetStopSize = 4,
    kSetControl = 5,
    kNotifyLineState = 6,
    kNotifyModemState = 7,
    kFlowSuspend = 8,
    kFlowResume = 9,
    kSetLineStateMask = 10,
    kSetModemStateMask = 11,
    kPurgeData = 12,
    kAnswer = 100,
};

// The speed in four bytes, most significant first, and back (none when fewer than four).
inline std::string baudBytes(std::uint32_t b) {
    return std::string{char(b >> 24), char(b >> 16), char(b >> 8), char(b)};
}
inline std::optional<std::uint32_t> baudOf(std::string_view v) {
    if (v.size() < 4) return std::nullopt;
    return (std::uint32_t(std::uint8_t(v[0])) << 24) | (std::uint32_t(std::uint8_t(v[1])) << 16) |
           (std::uint32_t(std::uint8_t(v[2])) << 8) | std::uint8_t(v[3]);
}

// Parity 1-5 (none, odd, even, mark, space), stop bits 1-3 (1, 2, 1.5), flow control 1-3
// (none, XON/XOFF, hardware) in SET-CONTROL; each value's reading, none when it is no value.
inline std::uint8_t parityCode(const std::optional<platform::Parity>& p) {
    return static_cast<std::uint8_t>(1 + static_cast<int>(p.value_or(platform::Parity::None)));
}
inline std::optional<platform::Parity> parityOf(std::uint8_t b) {
    if (b < 1 || b > 5) return std::nullopt;
    return static_cast<platform::Parity>(b - 1);
}
inline std::uint8_t stopCode(platform::StopBits s) {
    return s == platform::StopBits::One ? 1 : s == platform::StopBits::Two ? 2 : 3;
}
inline std::optional<platform::StopBits> stopOf(std::uint8_t b) {
    if (b < 1 || b > 3) return std::nullopt;
    return b == 1 ? platform::StopBits::One : b == 2 ? platform::StopBits::Two : platform::StopBits::OneAndHalf;
}
inline std::uint8_t flowCode(platform::FlowControl f) {
    return f == platform::FlowControl::None ? 1 : f == platform::FlowControl::XonXoff ? 2 : 3;
}
inline std::optional<platform::FlowControl> flowOf(std::uint8_t b) {
    if (b < 1 || b > 3) return std::nullopt;
    return b == 1   ? platform::FlowControl::None
           : b == 2 ? platform::FlowControl::XonXoff
                    : platform::FlowControl::RtsCts;
}

}  // namespace links::comport
