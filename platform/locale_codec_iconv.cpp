#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "locale_codec.h"
#include "utf.h"

namespace platform {
namespace {

constexpr std::size_t kMaxCharBytes = 8;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string charsetOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8: return "UTF-8";
        case TextEncoding::ShiftJis: return "CP932";
        case TextEncoding::EucJp: return "EUC-JP";
        case TextEncoding::Latin1: return "ISO-8859-1";
        case TextEncoding::System: break;
    }
    return localeCharset();
}

}  // namespace

std::string localeCharset() {
    const char* cs = ::nl_langinfo(CODESET);
    if (!cs || !*cs || std::strcmp(cs, "ANSI_X3.4-1968") == 0 || std::strcmp(cs, "ASCII") == 0)
        return "UTF-8";
    return cs;
}

LocaleDecoder::LocaleDecoder(TextEncoding encoding)
    : cd_(::iconv_open("UTF-16LE", charsetOf(encoding).c_str())), encoding_(encoding) {
    fast_ = encoding == TextEncoding::Latin1 ? Fast::Latin1 : charsetOf(encoding) == "UTF-8" ? Fast::Utf8 : Fast::No;
    if (cd_ == kNoConverter) cd_ = ::iconv_open("UTF-16LE", "UTF-8");
}

LocaleDecoder::~LocaleDecoder() {
    if (cd_ != kNoConverter) ::iconv_close(static_cast<iconv_t>(cd_));
}

void LocaleDecoder::reset() {
    pending_.clear();
    ::iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, nullptr, nullptr);
}

void LocaleDecoder::decode(const std::uint8_t* data, std::size_t size, std::u16string& out) {
    if (decodeFast(data, size, out)) return;
    std::string input = std::move(pending_);
    pending_.clear();
    input.append(reinterpret_cast<const char*>(data), size);

    char* in = input.data();
    std::size_t inLeft = input.size();
    const std::size_t start = out.size();
    out.resize(start + inLeft + 2);  // never more UTF-16 units than input bytes, plus one pair
    char* outPtr = reinterpret_cast<char*>(out.data() + start);
    std::size_t outLeft = (out.size() - start) * 2;
    while (inLeft > 0) {
        if (::iconv(static_cast<iconv_t>(cd_), &in, &inLeft, &outPtr, &outLeft) !=
            static_cast<std::size_t>(-1))
            break;
        if (errno == EINVAL && inLeft < kMaxCharBytes) {  // a character to be completed later
            pending_.assign(in, inLeft);
            break;
        }
        // An invalid byte (or an incomplete one too long to be a character).
        char16_t replacement = u'\uFFFD';
        std::memcpy(outPtr, &replacement, 2);
        outPtr += 2, outLeft -= 2;
        ++in, --inLeft;
        ::iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, nullptr, nullptr);
        if (outLeft < 4) break;  // cannot happen: each input byte yields at most one unit
    }
    out.resize(start + (out.size() - start) - outLeft / 2);
}

std::string encodeToLocale(std::u16string_view text) { return encodeText(TextEncoding::System, text); }

std::string encodeText(TextEncoding encoding, std::u16string_view text) {
    iconv_t cd = ::iconv_open(charsetOf(encoding).c_str(), "UTF-16LE");
    if (cd == kNoConverter) cd = ::iconv_open("UTF-8", "UTF-16LE");
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inLeft = text.size() * 2;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG || outLeft == 0) break;  // cannot happen: four bytes per unit suffice
        // No mapping (or a lone surrogate): the default character, then the next unit.
        *outPtr++ = '?', --outLeft;
        const std::size_t skip = std::min<std::size_t>(inLeft, 2);
        in += skip, inLeft -= skip;
    }
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.resize(out.size() - outLeft);
    ::iconv_close(cd);
    return out;
}

}  // namespace platform
