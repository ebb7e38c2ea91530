// Telnet as the bridges and the network link speak it: the bytes of the protocol, and one
// side's options (RFC 854, 855). A session reads what the peer sends into the data, the
// answers to its option requests and its subnegotiations. Options other than those the
// side offers or takes are refused, a request for a state already held is not answered
// (so that two sides never loop), and whatever arrives, cut or malformed, is taken or
// dropped without end: a subnegotiation longer than any the side reads is dropped up to
// its end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace links::telnet {

enum : std::uint8_t {
    kSe = 240,
    kNop = 241,
    kSb = 250,
    kWill = 251,
    kWont = 252,
    kDo = 253,
    kDont = 254,
    kIac = 255,
    kBinary = 0,
    kEcho = 1,
    kSuppressGoAhead = 3,
    kComPort = 44,
};

// Appends `data` to `out` with each IAC doubled.
void escape(std::string_view data, std::string& out);
// Appends IAC SB option code value IAC SE, the IACs of code and value doubled.
void subnegotiation(std::uint8_t option, std::uint8_t code, std::string_view value, std::string& out);

class Session {
  public:
    // `offered`: the options this side does when asked (WILL); `taken`: those it lets the
    // peer do (DO).
    Session(std::initializer_list<std::uint8_t> offered, std::initializer_list<std::uint8_t> taken);
    // What this side asks first: WILL for each of `will`, DO for each of `doo`.
    std::string ask(std::initializer_list<std::uint8_t> will, std::initializer_list<std::uint8_t> doo);
    // Reads what the peer sent: its data appended to `data`, the answers to its requests to
    // `reply`; each whole subnegotiation (after SB, IACs undoubled) goes to `sub`.
    void read(std::string_view in, std::string& data, std::string& reply,
              const std::function<void(std::string_view)>& sub);
    bool us(std::uint8_t option) const { return us_[option]; }
    bool them(std::uint8_t option) const { return them_[option]; }
    // The peer does `option` without having said so (it speaks it).
    void takeAsDone(std::uint8_t option) {
        them_[option] = true;
        askedThem_[option] = false;
    }

  private:
    void command(std::uint8_t verb, std::uint8_t option, std::string& reply);

    enum class State { Data, Iac, Verb, Sub, SubIac, Cr } state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::string sub_;
    bool subTooLong_ = false;
    std::array<bool, 256> offered_{}, taken_{}, us_{}, them_{}, askedUs_{}, askedThem_{};
};

}  // namespace links::telnet
