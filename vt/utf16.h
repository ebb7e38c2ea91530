// UTF-16 for the terminal's text: a character's length in it, a character appended, and the
// characters of a text in order (a surrogate pair as one; one alone as itself).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

inline std::size_t utf16Length(char32_t c) { return c >= 0x10000 ? 2 : 1; }

inline void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

template <class F>
void forEachCharacter(std::u16string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        f(c);
    }
}

}  // namespace vt
