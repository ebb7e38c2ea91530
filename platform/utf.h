// UTF-8 and UTF-16, for texts of the command line, the program's tables and the windows;
// invalid input becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16 for a stream in pieces: a character that the piece ends inside is kept
// in `pending` and completed by the next piece, so that any pieces decode as the whole
// would; each byte that cannot be part of a character becomes U+FFFD.
void decodeUtf8Piece(std::string& pending, const std::uint8_t* data, std::size_t size, std::u16string& out);

// The character that begins at data[0] (size > 0), as decodeUtf8Piece reads it: its
// length (1 to 4) and code point; 0 when the first byte is no character's start and
// becomes U+FFFD on its own (the bytes after it are read afresh); -1 when the bytes end
// inside the character.
int utf8Character(const std::uint8_t* data, std::size_t size, char32_t& cp);

}  // namespace platform
