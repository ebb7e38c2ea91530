/*
 * Converts the speed, framing and flow control of a serial line between text and values. The
 * parsers return nothing for text they do not recognise, and the caller decides whether to take
 * the result. parseFraming also passes its result through isValid, while framingText and lineText
 * format what they are given without checking it. Nothing here keeps state between calls.
 */
#include "serial_settings.h"

#include <limits>

namespace platform {

bool isValid(const SerialSettings& s) {
    if (s.baud == 0 || s.dataBits < 5 || s.dataBits > 8) return false;
    if (s.stopBits == StopBits::OneAndHalf) return s.dataBits == 5;
    if (s.stopBits == StopBits::Two) return s.dataBits > 5;
    return true;
}

std::optional<std::uint32_t> parseSpeed(std::u16string_view text) {
    // An input method in full-width mode types full-width digits and spaces.
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // Wider than the result and checked after each digit, so it cannot wrap: "4294967295" passes,
    // "4294967296" is refused at its last digit.
    std::uint64_t value = 0;
    for (char16_t c : text) {
        // Moves a full-width digit onto its ASCII twin: U+FF13 lies 3 past U+FF10, so it becomes
        // '3'.
        if (c >= u'\uFF10' && c <= u'\uFF19') c = static_cast<char16_t>(u'0' + (c - u'\uFF10'));
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - u'0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// `base` is a copy: speed and flow control pass through from it, and a refused text leaves the
// caller's settings as they were.
std::optional<SerialSettings> parseFraming(std::string_view text, SerialSettings base) {
    if (text.size() < 3 || text[0] < '5' || text[0] > '8') return std::nullopt;
    base.dataBits = text[0] - '0';
    switch (text[1]) {
        case 'N':
        case 'n':
            base.parity = Parity::None;
            break;
        case 'O':
        case 'o':
            base.parity = Parity::Odd;
            break;
        case 'E':
        case 'e':
            base.parity = Parity::Even;
            break;
        case 'M':
        case 'm':
            base.parity = Parity::Mark;
            break;
        case 'S':
        case 's':
            base.parity = Parity::Space;
            break;
        default:
            return std::nullopt;
    }
    // The whole rest must match, so "8N1x" is refused.
    const std::string_view stop = text.substr(2);
    if (stop == "1")
        base.stopBits = StopBits::One;
    else if (stop == "1.5")
        base.stopBits = StopBits::OneAndHalf;
    else if (stop == "2")
        base.stopBits = StopBits::Two;
    else
        return std::nullopt;
    // Checks the combination, not only the parts: "8N1.5" gets this far but fails, as does a
    // `base` whose speed is 0.
    if (!isValid(base)) return std::nullopt;
    return base;
}

std::optional<FlowControl> parseFlow(std::string_view text) {
    if (text == "none") return FlowControl::None;
    if (text == "rtscts") return FlowControl::RtsCts;
    if (text == "xonxoff") return FlowControl::XonXoff;
    return std::nullopt;
}

std::string framingText(const SerialSettings& s) {
    // Indexed by the value of Parity, so the letters must keep the order of its enumerators: Even
    // is 2 and gives 'E'.
    static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    std::string text(1, static_cast<char>('0' + s.dataBits));
    text += kParity[static_cast<int>(s.parity.value_or(Parity::None))];
    text += s.stopBits == StopBits::One ? "1" : s.stopBits == StopBits::Two ? "2" : "1.5";
    return text;
}

std::string lineText(const SerialSettings& s) {
    const char* flow = s.flow == FlowControl::RtsCts ? " RTS/CTS" : s.flow == FlowControl::XonXoff ? " XON/XOFF" : "";
    return std::to_string(s.baud) + " " + framingText(s) + flow;
}

}  // namespace platform
