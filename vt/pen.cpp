#include "pen.h"

namespace vt {

namespace {

// An extended colour (38, 48, 58) whose parameters start at `i` (the 38 itself); returns
// the index of its last parameter. Colon form: 38:5:n, 38:2:r:g:b or 38:2:cs:r:g:b, all
// within one group of sub-parameters; semicolon form: 38;5;n or 38;2;r;g;b.
std::size_t extendedColor(const Sequence& s, std::size_t i, Color* out) {
    std::size_t end = i;  // the group's last parameter
    if (s.subFollows(i)) {
        while (s.subFollows(end) && end + 1 < s.count) ++end;
        const std::size_t n = end - i;  // sub-parameters after the 38
        if (n >= 2 && s.params[i + 1] == 5) {
            if (out) *out = Color::indexed(s.params[i + 2]);
        } else if (n >= 4 && s.params[i + 1] == 2) {
            const std::size_t r = n >= 5 ? i + 3 : i + 2;  // with a colour space or without
            if (out) *out = Color::rgb(s.params[r], s.params[r + 1], s.params[r + 2]);
        }
        return end;
    }
    if (i + 2 < s.count && s.params[i + 1] == 5) {
        if (out) *out = Color::indexed(s.params[i + 2]);
        return i + 2;
    }
    if (i + 4 < s.count && s.params[i + 1] == 2) {
        if (out) *out = Color::rgb(s.params[i + 2], s.params[i + 3], s.params[i + 4]);
        return i + 4;
    }
    return s.count;  // cut short: the rest cannot be read
}

}  // namespace

void applySgr(Pen& pen, const Sequence& s) {
    if (s.count == 0) {
        pen = Pen{};
        return;
    }
    for (std::size_t i = 0; i < s.count; ++i) {
        const unsigned p = s.params[i];
        auto skipSubs = [&] {
            while (s.subFollows(i) && i + 1 < s.count) ++i;
        };
        switch (p) {
            case 0:
                pen = Pen{};
                break;
            case 1:
                pen.attributes |= kBold;
                break;
            case 2:
                pen.attributes |= kFaint;
                break;
            case 3:
                pen.attributes |= kItalic;
                break;
            case 4:  // 4:0 none, 4:1-4:5 the kinds of underline
                if (s.subFollows(i) && i + 1 < s.count && s.params[i + 1] == 0)
                    pen.attributes &= ~kUnderline;
                else
                    pen.attributes |= kUnderline;
                skipSubs();
                break;
            case 5:
            case 6:
                pen.attributes |= kBlink;
                break;
            case 7:
                pen.attributes |= kInverse;
                break;
            case 8:
                pen.attributes |= kHidden;
                break;
            case 9:
                pen.attributes |= kStrike;
                break;
            case 21:
                pen.attributes |= kUnderline;
                break;  // doubly underlined
            case 22:
                pen.attributes &= ~(kBold | kFaint);
                break;
            case 23:
                pen.attributes &= ~kItalic;
                break;
            case 24:
                pen.attributes &= ~kUnderline;
                break;
            case 25:
                pen.attributes &= ~kBlink;
                break;
            case 27:
                pen.attributes &= ~kInverse;
                break;
            case 28:
                pen.attributes &= ~kHidden;
                break;
            case 29:
                pen.attributes &= ~kStrike;
                break;
            case 38:
                i = extendedColor(s, i, &pen.foreground);
                break;
            case 39:
                pen.foreground = Color{};
                break;
            case 48:
                i = extendedColor(s, i, &pen.background);
                break;
            case 49:
                pen.background = Color{};
                break;
            case 58:
                i = extendedColor(s, i, nullptr);
                break;  // the underline's colour: not drawn
            default:
                if (p >= 30 && p <= 37)
                    pen.foreground = Color::indexed(p - 30);
                else if (p >= 40 && p <= 47)
                    pen.background = Color::indexed(p - 40);
                else if (p >= 90 && p <= 97)
                    pen.foreground = Color::indexed(p - 90 + 8);
                else if (p >= 100 && p <= 107)
                    pen.background = Color::indexed(p - 100 + 8);
                skipSubs();
                break;
        }
    }
}

std::uint32_t paletteRgb(unsigned index) {
    static constexpr std::uint32_t kSixteen[16] = {
        0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
        0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
    };
    index &= 0xff;
    if (index < 16) return kSixteen[index];
    if (index < 232) {
        const unsigned n = index - 16;
        auto level = [](unsigned v) { return v == 0 ? 0u : 55u + 40u * v; };
        return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
    }
    const unsigned grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
}

}  // namespace vt
