// The client side of telnet for the network link: plain telnet (the options agreed, the
// data's IACs), or RFC 2217 as well, the line and modem lines of a remote serial port.
// Only bytes: the link sends what it makes and reads what it takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/telnet.h"
#include "platform/serial_port.h"
#include "platform/serial_settings.h"

namespace links {

class TelnetClient {
  public:
    explicit TelnetClient(bool comPort);
    // What the client asks first: BINARY and SUPPRESS-GO-AHEAD both ways, and with RFC 2217
    // WILL COM-PORT-OPTION.
    std::string greeting();
    // Reads what the server sent: its data appended to `data`, the answers to send back to
    // `reply`; the server's answers and notifications tell the line and the modem lines.
    void read(std::string_view in, std::string& data, std::string& reply);
    // The commands that set the remote port's line, its DTR or RTS, or the break.
    static std::string setLine(const platform::SerialSettings& line);
    static std::string setOutput(platform::ModemLine line, bool on);
    static std::string setBreak(bool on);
    bool comPort() const { return comPort_; }
    // The line as the server last answered it (none before its first answer).
    std::optional<platform::SerialSettings> line() const { return lineKnown_ ? std::optional(line_) : std::nullopt; }
    // The inputs as the server last told them, with the outputs as last answered.
    std::optional<unsigned> modemLines() const { return modemKnown_ ? std::optional(modem_ | outputs_) : std::nullopt; }

  private:
    void subnegotiation(std::string_view sub);

    telnet::Session session_;
    bool comPort_;
    platform::SerialSettings line_;
    bool lineKnown_ = false, modemKnown_ = false;
    unsigned modem_ = 0, outputs_ = 0;
};

}  // namespace links
