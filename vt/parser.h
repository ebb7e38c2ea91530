// The reader of escape sequences: characters in (already decoded from the window's
// encoding), actions out. It follows the state machine that DEC's terminals and xterm
// share: printable characters, C0 and C1 controls, ESC sequences, CSI sequences with their
// parameters, and the strings (OSC, DCS, SOS, PM, APC) that are read to their end and
// given whole (OSC) or dropped (the others). It keeps its state between calls, so that a
// sequence split across chunks reads as one, and it never grows: parameters beyond the
// sixteenth are dropped, and a sequence or string longer than kLongestString characters
// ends there (what follows is read anew), so that one stray ESC never hides the rest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vt {

// A CSI sequence or an ESC sequence, as dispatched.
struct Sequence {
    static constexpr std::size_t kMostParams = 16;
    char32_t final = 0;
    char32_t privateMarker = 0;                       // '<', '=', '>' or '?' before the parameters, or 0
    std::array<char32_t, 2> intermediates{};          // 0x20-0x2F, in order; 0 where none
    std::size_t count = 0;                            // parameters given (an empty one counts)
    std::array<std::uint16_t, kMostParams> params{};  // 0 where empty
    std::uint32_t colonAfter = 0;                     // bit i: parameter i is followed by ':' (a sub-parameter)

    // Parameter i, or `otherwise` when it is missing or 0.
    unsigned param(std::size_t i, unsigned otherwise = 0) const {
        return i < count && params[i] != 0 ? params[i] : otherwise;
    }
    bool subFollows(std::size_t i) const { return i < 32 && (colonAfter >> i) & 1; }
};

// What a reader of the actions provides:
//   void print(char32_t c);               a character to draw
//   void execute(char32_t c);             a C0 or C1 control
//   void csi(const vt::Sequence& s);      a CSI sequence
//   void esc(const vt::Sequence& s);      an ESC sequence (not CSI nor a string's start)
//   void osc(const std::u32string& text); an OSC string, whole (or cut at kLongestString)
class Parser {
  public:
    static constexpr std::size_t kLongestString = 4096;

    template <class Actions>
    void feed(char32_t c, Actions& a);
    // Back to the ground state (a sequence under way is dropped).
    void reset() { state_ = State::Ground; }
    bool inSequence() const { return state_ != State::Ground; }

  private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        OscString,
        IgnoredString,  // DCS, SOS, PM and APC: read to their end, then dropped
    };

    void clear() {
        seq_ = Sequence{};
        intermediates_ = 0;
        overflow_ = false;
        length_ = 0;
    }
    void beginString(State s) {
        state_ = s;
        string_.clear();
        escInString_ = false;
        length_ = 0;
    }
    void collect(char32_t c) {
        if (intermediates_ < seq_.intermediates.size()) seq_.intermediates[intermediates_++] = c;
    }
    void param(char32_t c) {
        if (seq_.count == 0) seq_.count = 1;
        if (c == ';' || c == ':') {
            if (c == ':' && seq_.count - 1 < 32) seq_.colonAfter |= 1u << (seq_.count - 1);
            if (seq_.count < Sequence::kMostParams)
                ++seq_.count;
            else
                overflow_ = true;
            return;
        }
        if (overflow_) return;
        std::uint16_t& p = seq_.params[seq_.count - 1];
        const unsigned next = p * 10u + (c - '0');
        p = static_cast<std::uint16_t>(next > 65535 ? 65535 : next);
    }
    // The string's end: ST (ESC \ or 0x9C), BEL for OSC, or CAN and SUB to drop it.
    template <class Actions>
    bool stringEnds(char32_t c, Actions& a);

    State state_ = State::Ground;
    bool overflow_ = false;
    bool escInString_ = false;  // an ESC inside a string: ST if '\' follows
    std::size_t intermediates_ = 0;
    std::size_t length_ = 0;  // characters of the sequence under way
    Sequence seq_;
    std::u32string string_;
};

template <class Actions>
bool Parser::stringEnds(char32_t c, Actions& a) {
    const bool osc = state_ == State::OscString;
    if (escInString_) {
        escInString_ = false;
        if (osc) a.osc(string_);
        state_ = State::Ground;
        if (c != '\\') feed(U'\x1b', a), feed(c, a);  // another sequence begins: read it anew
        return true;
    }
    if (c == 0x1b) {
        escInString_ = true;
        return true;
    }
    if (c == 0x9c || (osc && c == 0x07)) {
        if (osc) a.osc(string_);
        state_ = State::Ground;
        return true;
    }
    if (c == 0x18 || c == 0x1a) {
        state_ = State::Ground;
        return true;
    }
    return false;
}

template <class Actions>
void Parser::feed(char32_t c, Actions& a) {
    if (state_ != State::Ground && ++length_ > kLongestString) state_ = State::Ground;  // too long: dropped
    if (state_ == State::OscString || state_ == State::IgnoredString) {
        if (stringEnds(c, a)) return;
        if (state_ == State::OscString && c >= 0x20 && string_.size() < kLongestString) string_.push_back(c);
        return;
    }
    // Controls that act in every state of a sequence.
    if (c == 0x18 || c == 0x1a) {  // CAN, SUB: the sequence is dropped
        state_ = State::Ground;
        a.execute(c);
        return;
    }
    if (c == 0x1b) {
        state_ = State::Escape;
        clear();
        return;
    }
    if (c >= 0x80 && c <= 0x9f) {  // C1: 8-bit forms of ESC + 0x40-0x5F
        switch (c) {
            case 0x9b:  // CSI
                state_ = State::CsiEntry;
                clear();
                return;
            case 0x9d:  // OSC
                beginString(State::OscString);
                return;
            case 0x90:
            case 0x98:
            case 0x9e:
            case 0x9f:  // DCS, SOS, PM, APC
                beginString(State::IgnoredString);
                return;
            default:
                state_ = State::Ground;
                a.execute(c);
                return;
        }
    }
    if (c < 0x20) {  // C0 controls act inside sequences too
        a.execute(c);
        return;
    }
    if (c == 0x7f) return;  // DEL is ignored everywhere
    if (c >= 0xa0 && state_ != State::Ground) {
        // A character beyond ASCII ends an escape (and is drawn); a CSI sequence is then
        // read to its final byte and dropped.
        if (state_ == State::Escape || state_ == State::EscapeIntermediate) {
            state_ = State::Ground;
            a.print(c);
        } else {
            state_ = State::CsiIgnore;
        }
        return;
    }
    switch (state_) {
        case State::Ground:
            a.print(c);
            return;
        case State::Escape:
            if (c == '[') {
                state_ = State::CsiEntry;
            } else if (c == ']') {
                beginString(State::OscString);
            } else if (c == 'P' || c == 'X' || c == '^' || c == '_') {
                beginString(State::IgnoredString);
            } else if (c >= 0x20 && c <= 0x2f) {
                collect(c);
                state_ = State::EscapeIntermediate;
            } else if (c >= 0x30 && c <= 0x7e) {
                seq_.final = c;
                state_ = State::Ground;
                a.esc(seq_);
            }
            return;
        case State::EscapeIntermediate:
            if (c >= 0x20 && c <= 0x2f) {
                collect(c);
            } else {
                seq_.final = c;
                state_ = State::Ground;
                a.esc(seq_);
            }
            return;
        case State::CsiEntry:
            if (c >= 0x3c && c <= 0x3f) {
                seq_.privateMarker = c;
                state_ = State::CsiParam;
                return;
            }
            [[fallthrough]];
        case State::CsiParam:
            if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
                param(c);
                state_ = State::CsiParam;
            } else if (c >= 0x3c && c <= 0x3f) {
                state_ = State::CsiIgnore;  // a marker among the parameters
            } else if (c >= 0x20 && c <= 0x2f) {
                collect(c);
                state_ = State::CsiIntermediate;
            } else if (c >= 0x40 && c <= 0x7e) {
                seq_.final = c;
                state_ = State::Ground;
                a.csi(seq_);
            } else {
                state_ = State::CsiIgnore;
            }
            return;
        case State::CsiIntermediate:
            if (c >= 0x20 && c <= 0x2f) {
                collect(c);
            } else if (c >= 0x40 && c <= 0x7e) {
                seq_.final = c;
                state_ = State::Ground;
                a.csi(seq_);
            } else {
                state_ = State::CsiIgnore;
            }
            return;
        case State::CsiIgnore:
            if (c >= 0x40 && c <= 0x7e) state_ = State::Ground;
            return;
        default:
            return;
    }
}

}  // namespace vt
