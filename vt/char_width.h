// The cells a character takes in a terminal: 2 for the East Asian wide and full-width
// characters (CJK, kana, Hangul, full-width forms, emoji), 0 for combining marks and the
// characters of no width, 1 for the rest (half-width katakana among them).
#pragma once

namespace vt {

int charWidth(char32_t c);

}  // namespace vt
