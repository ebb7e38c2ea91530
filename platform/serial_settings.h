// The line settings of a serial port: speed, framing and flow control. The defaults are
// the program's own line: 115200 baud, 8 data bits, no parity checking with the port's
// parity scheme kept, one stop bit, no flow control (RTS held off).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
enum class FlowControl { None, RtsCts, XonXoff };

struct SerialSettings {
    std::uint32_t baud = 115200;
    int dataBits = 8;
    // Unset: the port's own parity scheme is kept, as a port opened with no settings
    // chosen has always done. Set: the line uses that scheme.
    std::optional<Parity> parity;
    StopBits stopBits = StopBits::One;
    FlowControl flow = FlowControl::None;

    bool operator==(const SerialSettings&) const = default;
};

// The speeds a port usually offers, slowest first.
inline constexpr std::uint32_t kUsualSpeeds[] = {300,   600,   1200,  2400,   4800,   9600,   14400,
                                                 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// Whether a port could be set so: a speed above zero, 5 to 8 data bits, 1.5 stop bits only
// with 5 data bits and 2 only with more (what the line's hardware can send).
bool isValid(const SerialSettings& settings);

// A speed in decimal digits (spaces around allowed), above zero and within 32 bits.
std::optional<std::uint32_t> parseSpeed(std::u16string_view text);
// "8N1", "7E1", "5O1.5", "8M2", "8S1" on top of `base`; nothing when it is not such.
std::optional<SerialSettings> parseFraming(std::string_view text, SerialSettings base);
// "none", "rtscts" or "xonxoff".
std::optional<FlowControl> parseFlow(std::string_view text);
// The framing as parseFraming reads it ("8N1"; an unset parity reads N).
std::string framingText(const SerialSettings& settings);
// The whole line in a few words: "9600 8N1", "115200 8N2 RTS/CTS", "57600 7E1 XON/XOFF".
std::string lineText(const SerialSettings& settings);

}  // namespace platform
