#include "telnet_client.h"

namespace links {
namespace {

using namespace telnet;
using platform::FlowControl;
using platform::Parity;
using platform::StopBits;

// RFC 2217's commands, and the server's answers (+ 100).
enum : std::uint8_t {
    kSetBaud = 1,
    kSetDataSize = 2,
    kSetParity = 3,
    kSetStopSize = 4,
    kSetControl = 5,
    kNotifyModemState = 7,
    kAnswer = 100,
};

std::string command(std::uint8_t code, std::string_view value) {
    std::string out;
    subnegotiation(kComPort, code, value, out);
    return out;
}

std::string byte(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }

}  // namespace

TelnetClient::TelnetClient(bool comPort)
    : session_(comPort ? std::initializer_list<std::uint8_t>{kBinary, kSuppressGoAhead, kComPort}
                       : std::initializer_list<std::uint8_t>{kBinary, kSuppressGoAhead},
               {kBinary, kSuppressGoAhead, kEcho}),
      comPort_(comPort) {}

std::string TelnetClient::greeting() {
    if (comPort_) return session_.ask({kBinary, kSuppressGoAhead, kComPort}, {kBinary, kSuppressGoAhead});
    return session_.ask({kBinary, kSuppressGoAhead}, {kBinary, kSuppressGoAhead});
}

void TelnetClient::read(std::string_view in, std::string& data, std::string& reply) {
    session_.read(in, data, reply, [this](std::string_view sub) { subnegotiation(sub); });
}

std::string TelnetClient::setLine(const platform::SerialSettings& s) {
    const std::uint32_t b = s.baud;
    std::string out = command(kSetBaud, std::string{char(b >> 24), char(b >> 16), char(b >> 8), char(b)});
    out += command(kSetDataSize, byte(static_cast<std::uint8_t>(s.dataBits)));
    static constexpr std::uint8_t kParity[] = {1, 2, 3, 4, 5};  // none, odd, even, mark, space
    out += command(kSetParity, byte(kParity[static_cast<int>(s.parity.value_or(Parity::None))]));
    out += command(kSetStopSize, byte(s.stopBits == StopBits::One ? 1 : s.stopBits == StopBits::Two ? 2 : 3));
    out += command(kSetControl, byte(s.flow == FlowControl::None ? 1 : s.flow == FlowControl::XonXoff ? 2 : 3));
    return out;
}

std::string TelnetClient::setOutput(platform::ModemLine line, bool on) {
    return command(kSetControl, byte(line == platform::kDtr ? (on ? 8 : 9) : (on ? 11 : 12)));
}

std::string TelnetClient::setBreak(bool on) { return command(kSetControl, byte(on ? 5 : 6)); }

void TelnetClient::subnegotiation(std::string_view sub) {
    if (!comPort_ || sub.size() < 2 || static_cast<std::uint8_t>(sub[0]) != kComPort) return;
    const auto code = static_cast<std::uint8_t>(sub[1]);
    const std::string_view v = sub.substr(2);
    if (v.empty()) return;
    const auto b = static_cast<std::uint8_t>(v[0]);
    switch (code) {
        case kSetBaud + kAnswer:
            if (v.size() < 4) return;
            line_.baud = (std::uint32_t(std::uint8_t(v[0])) << 24) | (std::uint32_t(std::uint8_t(v[1])) << 16) |
                         (std::uint32_t(std::uint8_t(v[2])) << 8) | std::uint8_t(v[3]);
            lineKnown_ = true;
            break;
        case kSetDataSize + kAnswer:
            if (b >= 5 && b <= 8) line_.dataBits = b;
            break;
        case kSetParity + kAnswer:
            if (b >= 1 && b <= 5) line_.parity = static_cast<Parity>(b - 1);
            break;
        case kSetStopSize + kAnswer:
            if (b >= 1 && b <= 3)
                line_.stopBits = b == 1 ? StopBits::One : b == 2 ? StopBits::Two : StopBits::OneAndHalf;
            break;
        case kSetControl + kAnswer:
            if (b >= 1 && b <= 3)
                line_.flow = b == 1 ? FlowControl::None : b == 2 ? FlowControl::XonXoff : FlowControl::RtsCts;
            if (b == 8 || b == 9) outputs_ = b == 8 ? outputs_ | platform::kDtr : outputs_ & ~unsigned(platform::kDtr);
            if (b == 11 || b == 12)
                outputs_ = b == 11 ? outputs_ | platform::kRts : outputs_ & ~unsigned(platform::kRts);
            break;
        case kNotifyModemState + kAnswer:
            modem_ = ((b & 0x10) ? platform::kCts : 0u) | ((b & 0x20) ? platform::kDsr : 0u) |
                     ((b & 0x40) ? platform::kRi : 0u) | ((b & 0x80) ? platform::kDcd : 0u);
            modemKnown_ = true;
            break;
        default:
            break;
    }
}

}  // namespace links
