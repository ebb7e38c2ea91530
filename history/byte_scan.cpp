/*
 * Scans bytes 16 at a time where SSE2 is there, and one at a time for the tail or without it. Both
 * ways give the same result, and neither reads past the n bytes.
 */
#include "history/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace history {

std::size_t countNulCrLf(const std::uint8_t* p, std::size_t n) {
    std::size_t count = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (n >= 16) {
        // Up to 255 blocks of 16 are counted in byte lanes before they could overflow.
        const std::size_t blocks = n / 16 < 255 ? n / 16 : 255;
        __m128i lanes = zero;
        for (std::size_t b = 0; b < blocks; ++b, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
            lanes = _mm_sub_epi8(lanes, hit);  // a hit is all ones: minus one adds one
        }
        // Adds up each half's eight lanes. A half is at most 8 * 255 = 2040, so the low 16 bits of
        // each sum hold it whole.
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count +=
            static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
        n -= blocks * 16;
    }
#endif
    // Each test gives 0 or 1 and at most one holds, so a byte adds at most one, without branching.
    for (; n; --n, ++p) count += (*p == 0) | (*p == '\r') | (*p == '\n');
    return count;
}

std::size_t findCrOrLf(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        // The lowest set bit is the earliest byte: bits 3 and 5 set at i = 32 give 35. The count
        // is undefined for zero, hence the test first.
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n') return i;
    return n;
}

}  // namespace history
