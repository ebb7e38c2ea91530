#include <windows.h>

#include "locale_codec.h"
#include "utf.h"

namespace platform {
namespace {

UINT codePageOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return CP_UTF8;
        case TextEncoding::ShiftJis:
            return 932;
        case TextEncoding::EucJp:
            return 20932;
        case TextEncoding::Latin1:
            return 28591;
        case TextEncoding::System:
            break;
    }
    return ::GetACP();
}

// The bytes of `text` that make whole characters of the code page; the rest begins a
// character that the next piece completes.
std::size_t wholeCharacters(const std::string& text, UINT codePage) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (codePage == CP_UTF8)
            length = characterLength(ByteForm::Utf8, lead);
        else if (codePage == 20932)
            length = characterLength(ByteForm::EucJp, lead);
        else if (codePage != 28591 && ::IsDBCSLeadByteEx(codePage, lead))
            length = 2;
        // With code page 932, the bytes 41 82 A0 82 stop at i = 3, since the last 0x82 needs a
        // second byte.
        if (i + length > text.size()) break;
        i += length;
    }
    return i;
}

}  // namespace

ByteForm byteFormOf(TextEncoding encoding) {
    switch (codePageOf(encoding)) {
        case CP_UTF8:
            return ByteForm::Utf8;
        case 932:
            return ByteForm::ShiftJis;
        case 20932:
        case 51932:
            return ByteForm::EucJp;
        case 936:
        case 949:
        case 950:
        case 1361:
            return ByteForm::DoubleByte;
        default:
            return ByteForm::Single;
    }
}

std::string localeCharset() { return "CP" + std::to_string(::GetACP()); }

// The system functions take the code page on each call, so there is no converter to open and cd_
// stays null.
LocaleDecoder::LocaleDecoder(TextEncoding encoding) : cd_(nullptr), encoding_(encoding) {
    fast_ = encoding == TextEncoding::Latin1 ? Fast::Latin1 : codePageOf(encoding) == CP_UTF8 ? Fast::Utf8 : Fast::No;
}
LocaleDecoder::~LocaleDecoder() = default;

void LocaleDecoder::reset() { pending_.clear(); }

void LocaleDecoder::decode(const std::uint8_t* data, std::size_t size, std::u16string& out) {
    if (decodeFast(data, size, out)) return;
    std::string input = std::move(pending_);
    input.append(reinterpret_cast<const char*>(data), size);
    const UINT codePage = codePageOf(encoding_);
    const std::size_t whole = wholeCharacters(input, codePage);
    pending_ = input.substr(whole);
    if (whole == 0) return;
    const int n = ::MultiByteToWideChar(codePage, 0, input.data(), static_cast<int>(whole), nullptr, 0);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(n));
    ::MultiByteToWideChar(codePage, 0, input.data(), static_cast<int>(whole),
                          reinterpret_cast<wchar_t*>(out.data() + start), n);
}

std::string encodeToLocale(std::u16string_view text) { return encodeText(TextEncoding::System, text); }

std::string encodeText(TextEncoding encoding, std::u16string_view text) {
    // WideCharToMultiByte likewise fails on a zero length.
    if (text.empty()) return {};
    const UINT codePage = codePageOf(encoding);
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // CP_UTF8 requires both last arguments to be null; other code pages then use the system's
    // default character where no mapping exists.
    const int n = ::WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, wide, length, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace platform
