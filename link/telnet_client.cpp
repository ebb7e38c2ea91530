/*
 * Builds the commands that set a remote serial port over telnet, and keeps what the server says
 * about that port. The setters only make bytes and change no state here; the kept line and modem
 * lines change when read() meets a subnegotiation from the server. Option requests are left to the
 * session.
 */
#include "telnet_client.h"

#include "link/com_port_option.h"

namespace links {
namespace {

using namespace telnet;
using namespace comport;
std::string command(std::uint8_t code, std::string_view value) {
    std::string out;
    subnegotiation(kComPort, code, value, out);
    return out;
}

std::string byte(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }

}  // namespace

// ECHO is accepted if the server offers it, though greeting() does not ask for it. Without comPort
// a server's DO for COM-PORT-OPTION is refused with WONT.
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

// The five commands come as one string, so the link queues them in a single push and no other send
// gets between them.
std::string TelnetClient::setLine(const platform::SerialSettings& s) {
    std::string out = command(kSetBaud, baudBytes(s.baud));
    out += command(kSetDataSize, byte(static_cast<std::uint8_t>(s.dataBits)));
    out += command(kSetParity, byte(parityCode(s.parity)));
    out += command(kSetStopSize, byte(stopCode(s.stopBits)));
    out += command(kSetControl, byte(flowCode(s.flow)));
    return out;
}

std::string TelnetClient::setOutput(platform::ModemLine line, bool on) {
    // Any line other than kDtr is sent as RTS, so only those two may be passed.
    return command(kSetControl, byte(line == platform::kDtr ? (on ? 8 : 9) : (on ? 11 : 12)));
}

std::string TelnetClient::setBreak(bool on) { return command(kSetControl, byte(on ? 5 : 6)); }

void TelnetClient::subnegotiation(std::string_view sub) {
    if (!comPort_ || sub.size() < 2 || static_cast<std::uint8_t>(sub[0]) != kComPort) return;
    const auto code = static_cast<std::uint8_t>(sub[1]);
    const std::string_view v = sub.substr(2);
    // The first value byte is read before the code is looked at, so at least one must be there.
    if (v.empty()) return;
    const auto b = static_cast<std::uint8_t>(v[0]);
    switch (code) {
        case kSetBaud + kAnswer:
            if (const auto baud = baudOf(v)) {
                line_.baud = *baud;
                // Only a baud answer makes the line known; until then line() gives none, even if
                // the other fields were answered.
                lineKnown_ = true;
            }
            break;
        case kSetDataSize + kAnswer:
            if (b >= 5 && b <= 8) line_.dataBits = b;
            break;
        case kSetParity + kAnswer:
            if (const auto parity = parityOf(b)) line_.parity = parity;
            break;
        case kSetStopSize + kAnswer:
            if (const auto stop = stopOf(b)) line_.stopBits = *stop;
            break;
        case kSetControl + kAnswer:
            // Flow, DTR and RTS answers share this code, so the value is tried against each; one
            // that names no flow setting leaves the flow as it was.
            if (const auto flow = flowOf(b)) line_.flow = *flow;
            // With DTR and RTS both on, an answer of 9 clears DTR and keeps RTS.
            if (b == 8 || b == 9) outputs_ = b == 8 ? outputs_ | platform::kDtr : outputs_ & ~unsigned(platform::kDtr);
            if (b == 11 || b == 12)
                outputs_ = b == 11 ? outputs_ | platform::kRts : outputs_ & ~unsigned(platform::kRts);
            break;
        case kNotifyModemState + kAnswer:
            // The four inputs are replaced together, and the low four bits are ignored: 0xB1 gives
            // CTS, DSR and DCD, with RI off.
            modem_ = ((b & 0x10) ? platform::kCts : 0u) | ((b & 0x20) ? platform::kDsr : 0u) |
                     ((b & 0x40) ? platform::kRi : 0u) | ((b & 0x80) ? platform::kDcd : 0u);
            // DTR and RTS answers do not set this, so modemLines() gives none before the first
            // notification.
            modemKnown_ = true;
            break;
        default:
            break;
    }
}

}  // namespace links
