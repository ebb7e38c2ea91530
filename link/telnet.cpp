/*
 * Splits a telnet stream into data, option requests and subnegotiations, and writes the same forms
 * for sending. read() is a state machine that takes one byte at a time and keeps its place in the
 * members, so a command may be cut between two calls at any point. Option requests go on to
 * command(), which updates the tables for both sides and appends an answer where one is due.
 */
#include "telnet.h"

namespace links::telnet {
namespace {

// The longest subnegotiation read (a signature is text of any length: cut).
constexpr std::size_t kLongestSub = 256;

void verb(std::uint8_t v, std::uint8_t option, std::string& out) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(v);
    out += static_cast<char>(option);
}

}  // namespace

void escape(std::string_view data, std::string& out) {
    for (char c : data) {
        out += c;
        if (static_cast<std::uint8_t>(c) == kIac) out += c;
    }
}

// Option 44, code 1 and value 00 FF give FF FA 2C 01 00 FF FF FF F0: the FF of the value is
// doubled, the two framing IACs are not.
void subnegotiation(std::uint8_t option, std::uint8_t code, std::string_view value, std::string& out) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSb);
    out += static_cast<char>(option);
    const char c = static_cast<char>(code);
    escape(std::string_view(&c, 1), out);
    escape(value, out);
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSe);
}

// The tables have 256 entries, one for each value of a byte, so an option read from the peer is
// always a valid index.
Session::Session(std::initializer_list<std::uint8_t> offered, std::initializer_list<std::uint8_t> taken) {
    for (std::uint8_t o : offered) offered_[o] = true;
    for (std::uint8_t o : taken) taken_[o] = true;
}

// The marks let command() take the peer's agreement as an answer and stay silent. An option asked
// for must also be in the constructor's lists, or that agreement is refused.
std::string Session::ask(std::initializer_list<std::uint8_t> will, std::initializer_list<std::uint8_t> doo) {
    std::string out;
    for (std::uint8_t o : will) {
        askedUs_[o] = true;
        verb(kWill, o, out);
    }
    for (std::uint8_t o : doo) {
        askedThem_[o] = true;
        verb(kDo, o, out);
    }
    return out;
}

void Session::read(std::string_view in, std::string& data, std::string& reply,
                   const std::function<void(std::string_view)>& sub) {
    for (char ch : in) {
        const auto c = static_cast<std::uint8_t>(ch);
        switch (state_) {
            // The CR itself is already in the data, so nothing is held back between calls. 0D 00
            // gives 0D alone; in 0D 0A the LF falls through and is kept, and an IAC there still
            // starts a command.
            case State::Cr:
                state_ = State::Data;
                if (c == 0) break;  // NVT's CR NUL is a CR
                [[fallthrough]];
            case State::Data:
                if (c == kIac) {
                    state_ = State::Iac;
                } else {
                    data += ch;
                    // Once the peer sends binary, a NUL after a CR is data and must stay.
                    if (c == '\r' && !them_[kBinary]) state_ = State::Cr;
                }
                break;
            case State::Iac:
                if (c == kIac) {
                    data += ch;
                    state_ = State::Data;
                } else if (c == kSb) {
                    sub_.clear();
                    subTooLong_ = false;
                    state_ = State::Sub;
                } else if (c >= kWill) {
                    verb_ = c;
                    state_ = State::Verb;
                } else {
                    state_ = State::Data;  // NOP, GA, a stray SE, ...: nothing to do
                }
                break;
            case State::Verb:
                command(verb_, c, reply);
                state_ = State::Data;
                break;
            case State::Sub:
                // Not stored yet: the next byte tells whether this is half of a doubled IAC or the
                // start of the closing IAC SE.
                if (c == kIac)
                    state_ = State::SubIac;
                else if (sub_.size() < kLongestSub)
                    sub_ += ch;
                else
                    subTooLong_ = true;
                break;
            case State::SubIac:
                if (c == kIac) {
                    if (sub_.size() < kLongestSub) sub_ += ch;
                    state_ = State::Sub;
                } else if (c == kSe) {
                    state_ = State::Data;
                    if (!subTooLong_ && !sub_.empty()) sub(sub_);
                } else {
                    // Not allowed inside: the subnegotiation ends here, dropped, and the
                    // command is read as one.
                    state_ = State::Iac;
                    // Goes one level deep only, since the Iac state never calls read(). After IAC
                    // SB 44 1 IAC WILL 1 the unfinished part is dropped and WILL 1 is handled as a
                    // request.
                    read(std::string_view(&ch, 1), data, reply, sub);
                }
                break;
        }
    }
}

// WILL and WONT speak of the peer's side, DO and DONT of this one. With option 3 taken, an unasked
// WILL 3 is answered with DO 3 and a second one with nothing; after ask() sent DO 3, the WILL 3
// that follows gets no answer at all.
void Session::command(std::uint8_t v, std::uint8_t option, std::string& reply) {
    switch (v) {
        case kWill:
            if (!taken_[option]) {
                verb(kDont, option, reply);
            } else if (!them_[option]) {
                them_[option] = true;
                if (!askedThem_[option]) verb(kDo, option, reply);
            }
            // The request is settled whatever the outcome, so a later change counts as the peer's
            // own and is answered.
            askedThem_[option] = false;
            break;
        case kWont:
            // A WONT that refuses an open DO, or names an option already off, needs no answer.
            if (them_[option] && !askedThem_[option]) verb(kDont, option, reply);
            them_[option] = askedThem_[option] = false;
            break;
        case kDo:
            if (!offered_[option]) {
                verb(kWont, option, reply);
            } else if (!us_[option]) {
                us_[option] = true;
                if (!askedUs_[option]) verb(kWill, option, reply);
            }
            askedUs_[option] = false;
            break;
        case kDont:
            if (us_[option] && !askedUs_[option]) verb(kWont, option, reply);
            us_[option] = askedUs_[option] = false;
            break;
    }
}

}  // namespace links::telnet
