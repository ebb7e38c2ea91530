/*
 * Tells where an escape sequence or control may begin in a history's text, according to its
 * encoding. The constructor works out which bytes count, nextMayBegin skips quickly to the next
 * candidate, and at reads the character there with its length, giving U+FFFD for whatever is
 * neither ASCII nor a C1 control.
 */
#include "history/sequence_bytes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/utf.h"

namespace history {

SequenceBytes::SequenceBytes(platform::TextEncoding encoding) : form_(platform::byteFormOf(encoding)) {
    begins_[0x1b] = true;
    if (form_ == platform::ByteForm::Utf8) begins_[0xC2] = true;  // U+0080-U+009F
    if (form_ != platform::ByteForm::Single) return;
    platform::LocaleDecoder decoder(encoding);
    for (unsigned b = 0x80; b < 0x100; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        std::u16string c;
        // Each byte is decoded alone, so nothing may carry over from the one before.
        decoder.reset();
        decoder.decode(&byte, 1, c);
        begins_[b] = c1_[b] = c.size() == 1 && c[0] >= 0x80 && c[0] <= 0x9F;
    }
}

std::pair<char32_t, std::size_t> SequenceBytes::at(const ReceiveHistory& h, std::uint64_t o, std::uint64_t to) const {
    const std::uint8_t b = h.at(o);
    if (b < 0x80) return {b, 1};
    switch (form_) {
        case platform::ByteForm::Single:
            return {c1_[b] ? char32_t(b) : U'\uFFFD', 1};
        case platform::ByteForm::Utf8: {
            std::uint8_t bytes[4];
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(4, to - o));
            // Copied byte by byte because a character may lie across two blocks.
            for (std::size_t k = 0; k < n; ++k) bytes[k] = h.at(o + k);
            char32_t cp;
            const int length = platform::utf8Character(bytes, n, cp);
            if (length <= 0) return {U'\uFFFD', 1};
            // Two-byte characters start at U+0080, so this keeps just the C1 controls: 0xC2 0x9B
            // gives U+009B, 0xC3 0xA9 gives U+FFFD, both with length 2.
            return {length == 2 && cp < 0xA0 ? cp : U'\uFFFD', static_cast<std::size_t>(length)};
        }
        default: {
            // A byte below 0x40 is a character of its own, never a second byte.
            std::size_t length = platform::characterLength(form_, b);
            // A lead byte followed by ESC gets length 1, so the ESC is still read on its own.
            for (std::size_t k = 1; k < length; ++k)
                if (o + k >= to || h.at(o + k) < 0x40) length = k;
            return {U'\uFFFD', length};
        }
    }
}

std::uint64_t SequenceBytes::nextMayBegin(const ReceiveHistory& h, std::uint64_t o, std::uint64_t to) const {
    while (o < to) {
        auto [span, n] = h.spanAt(o);
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, to - o));
        const void* esc = std::memchr(span, 0x1b, n);
        std::size_t i = esc ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(esc) - span) : n;
        if (form_ == platform::ByteForm::Utf8) {
            // Searching only the bytes before the ESC keeps the earliest candidate. 0xC2 also
            // begins printable characters such as U+00A9, so a hit still has to be read with at.
            if (const void* c2 = std::memchr(span, 0xC2, i))
                i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(c2) - span);
        } else if (form_ == platform::ByteForm::Single) {
            for (std::size_t k = 0; k < i; ++k)
                if (c1_[span[k]]) i = k;
        }
        if (i < n) return o + i;
        o += n;
    }
    return to;
}

}  // namespace history
