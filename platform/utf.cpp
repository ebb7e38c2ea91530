/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD for malformed input instead of failing.
 * utf8Character judges a single sequence, decodeUtf8Piece runs it along a piece and carries an
 * unfinished tail over in pending, and utf8ToUtf16 feeds it a whole text as one piece and then
 * drains that tail. utf16ToUtf8 stands apart and expects the complete text, since it keeps nothing
 * between calls.
 */
#include "utf.h"

#include <cstdint>

namespace platform {

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    std::string pending;
    decodeUtf8Piece(pending, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
    // A character the text ends inside: its first byte cannot be read, the rest is read on.
    while (!pending.empty()) {
        out.push_back(u'\uFFFD');
        // Each round drops a byte, so the loop ends. A text ending in E3 81 gives two U+FFFD: one
        // for E3, one for 81 read alone.
        const std::string rest = pending.substr(1);
        pending.clear();
        decodeUtf8Piece(pending, reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size(), out);
    }
    return out;
}

void decodeUtf8Piece(std::string& pending, const std::uint8_t* data, std::size_t size, std::u16string& out) {
    std::string joined;
    if (!pending.empty()) {
        // joined must outlive the loop, because data points into it from here on.
        joined = std::move(pending);
        joined.append(reinterpret_cast<const char*>(data), size);
        data = reinterpret_cast<const std::uint8_t*>(joined.data());
        size = joined.size();
    }
    pending.clear();
    // Enough room, as no sequence yields more units than it has bytes: four bytes become two
    // units.
    out.reserve(out.size() + size);
    std::size_t i = 0;
    while (i < size) {
        char32_t cp = data[i];
        const int n = cp < 0x80 ? 1 : utf8Character(data + i, size - i, cp);
        if (n < 0) {  // the piece ends inside the character
            pending.assign(reinterpret_cast<const char*>(data + i), size - i);
            return;
        }
        if (n == 0) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so E3 41 gives U+FFFD and then A.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(n);
    }
}

int utf8Character(const std::uint8_t* data, std::size_t size, char32_t& cp) {
    const std::uint8_t lead = data[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // The lead's top bits tell how many bytes follow: E3 begins with 1110, so two. A continuation
    // byte such as 81 cannot lead.
    const int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return 0;
    cp = extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; k <= extra; ++k) {
        if (static_cast<std::size_t>(k) >= size) return -1;
        if ((data[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (data[k] & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Turns away overlong forms (C0 80 decodes to 0, below the 0x80 that two bytes must reach),
    // surrogates and values past U+10FFFF.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 1 + extra;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The ++i consumes the low half as well: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+3042 becomes E3 81 82.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform
