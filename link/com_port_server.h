// The telnet side of a serial port served over TCP to one client, with the COM-PORT-OPTION
// that lets the client set the line and the modem lines (RFC 2217).
//
// It only reads and writes bytes: what the client sends is parted (telnet.h) into the data
// for the device, the answers to send back, and the requests for the port, which the
// bridge carries out and answers with the line the port then holds (lineHeld). It offers
// BINARY, ECHO and SUPPRESS-GO-AHEAD and takes BINARY, SUPPRESS-GO-AHEAD and
// COM-PORT-OPTION.
#pragma once

#include <deque>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/telnet.h"
#include "platform/serial_settings.h"

namespace links {

class ComPortServer {
  public:
    // What the client asked of the port, for the bridge to carry out in order.
    struct Request {
        enum Kind { Line, Dtr, Rts, Break, PurgeFromDevice, PurgeToDevice, Suspend, Resume } kind;
        platform::SerialSettings line{};  // Line: the whole line asked for
        bool on = false;                  // Dtr, Rts, Break
        bool operator==(const Request&) const = default;
    };

    explicit ComPortServer(const platform::SerialSettings& line = {});
    // What the server says first: the options it offers and asks for.
    std::string greeting();
    // Reads what the client sent.
    void read(std::string_view in, std::string& data, std::string& reply, std::vector<Request>& requests);
    // The line the port holds after the oldest Line request not yet answered (or the line
    // asked for, where the line is not the bridge's to set): answers the settings it asked.
    void lineHeld(const platform::SerialSettings& line, std::string& reply);
    // The modem lines now (platform::ModemLine bits): NOTIFY-MODEMSTATE when those under
    // the client's mask changed, or when the client asked.
    void modemLines(unsigned lines, std::string& reply);
    // The line state (RFC 2217's bits: overrun 0x02, break 0x10, ...), under its mask.
    void lineState(std::uint8_t state, std::string& reply);
    bool comPortAgreed() const { return session_.them(telnet::kComPort); }
    const platform::SerialSettings& line() const { return line_; }

  private:
    void subnegotiation(std::string_view sub, std::string& reply, std::vector<Request>& requests);
    void lineRequest(std::vector<Request>& requests, unsigned waits);
    void answer(std::uint8_t code, std::string_view value, std::string& reply) const;
    void answerByte(std::uint8_t code, std::uint8_t value, std::string& reply) const;
    void notifyModem(std::string& reply);

    telnet::Session session_;
    platform::SerialSettings line_;
    // For each Line request not yet answered, oldest first: the settings it answers.
    std::deque<unsigned> waiting_;
    bool dtr_ = true, rts_ = false, break_ = false;
    std::uint8_t modemMask_ = 0xFF, lineMask_ = 0;
    unsigned lines_ = 0;
    int sentModem_ = -1;  // the modem state last told, none yet
    bool modemAsked_ = false;
    bool modemTold_ = false;  // once, when the option is agreed
};

}  // namespace links
