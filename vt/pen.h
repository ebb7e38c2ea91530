// How characters are drawn, as SGR sets it: colours and attributes.
#pragma once

#include <cstdint>

#include "parser.h"

namespace vt {

// A colour: the default, one of the 256 of the palette (0-7 the normal eight, 8-15 the
// bright ones), or 24-bit.
struct Color {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    std::uint32_t value = 0;  // the kind in the top byte, the index or RGB below

    static Color indexed(unsigned index) { return {(1u << 24) | (index & 0xff)}; }
    static Color rgb(unsigned r, unsigned g, unsigned b) {
        return {(2u << 24) | (r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff)};
    }
    Kind kind() const { return static_cast<Kind>(value >> 24); }
    unsigned index() const { return value & 0xff; }
    unsigned red() const { return (value >> 16) & 0xff; }
    unsigned green() const { return (value >> 8) & 0xff; }
    unsigned blue() const { return value & 0xff; }
    bool operator==(const Color&) const = default;
};

enum Attribute : std::uint8_t {
    kBold = 1,
    kFaint = 2,
    kItalic = 4,
    kUnderline = 8,
    kBlink = 16,
    kInverse = 32,
    kHidden = 64,
    kStrike = 128,
};

struct Pen {
    Color foreground, background;
    std::uint8_t attributes = 0;
    bool operator==(const Pen&) const = default;
    bool plain() const { return *this == Pen{}; }
};

// Applies an SGR sequence (CSI ... m) to the pen: every parameter xterm knows, in both the
// semicolon and the colon forms of the extended colours; unknown ones are skipped.
void applySgr(Pen& pen, const Sequence& s);

// The palette's colour as 8-bit RGB, for drawing: xterm's sixteen, the 6x6x6 cube and the
// grey ramp.
std::uint32_t paletteRgb(unsigned index);

}  // namespace vt
