// Scans over received bytes that must run at memory speed.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace history {

// How many of the n bytes at p are NUL, CR or LF: the bytes a text view never shows as a
// character of their own.
std::size_t countNulCrLf(const std::uint8_t* p, std::size_t n);
// Where the first CR or LF of the n bytes at p is: n when there is none.
std::size_t findCrOrLf(const std::uint8_t* p, std::size_t n);

// Calls f(i) for each CR or LF among the n bytes at p, in order, while f returns true:
// the bytes are compared 64 at a time into a mask of hits, so that many short lines cost
// little more than a pass over their bytes.
// With `crToo` false, for each LF alone.
template <class F>
void forEachCrOrLf(const std::uint8_t* p, std::size_t n, F&& f, bool crToo = true) {
    std::size_t base = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(crToo ? '\r' : '\n'), lf = _mm_set1_epi8('\n');
    auto hits16 = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
    };
    for (; base + 64 <= n; base += 64) {
        std::uint64_t mask = hits16(base) | hits16(base + 16) << 16 | hits16(base + 32) << 32 | hits16(base + 48) << 48;
        for (; mask != 0; mask &= mask - 1)
            if (!f(base + static_cast<std::size_t>(__builtin_ctzll(mask)))) return;
    }
#endif
    for (; base < n; ++base)
        if (((crToo && p[base] == '\r') || p[base] == '\n') && !f(base)) return;
}

}  // namespace history
