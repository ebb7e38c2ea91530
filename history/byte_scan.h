// Scans over received bytes that must run at memory speed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace history {

// How many of the n bytes at p are NUL, CR or LF: the bytes a text view never shows as a
// character of their own.
std::size_t countNulCrLf(const std::uint8_t* p, std::size_t n);
// Where the first CR or LF of the n bytes at p is: n when there is none.
std::size_t findCrOrLf(const std::uint8_t* p, std::size_t n);

}  // namespace history
