#include <windows.h>

#include "locale_codec.h"

namespace platform {
namespace {

// The bytes of `text` that make whole characters of the ANSI code page; the rest begins a
// character that the next piece completes.
std::size_t wholeCharacters(const std::string& text) {
    const UINT codePage = ::GetACP();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (codePage == CP_UTF8)
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        else if (::IsDBCSLeadByteEx(codePage, lead))
            length = 2;
        if (i + length > text.size()) break;
        i += length;
    }
    return i;
}

}  // namespace

std::string localeCharset() { return "CP" + std::to_string(::GetACP()); }

LocaleDecoder::LocaleDecoder() : cd_(nullptr) {}
LocaleDecoder::~LocaleDecoder() = default;

void LocaleDecoder::reset() { pending_.clear(); }

void LocaleDecoder::decode(const std::uint8_t* data, std::size_t size, std::u16string& out) {
    std::string input = std::move(pending_);
    input.append(reinterpret_cast<const char*>(data), size);
    const std::size_t whole = wholeCharacters(input);
    pending_ = input.substr(whole);
    if (whole == 0) return;
    const int n =
        ::MultiByteToWideChar(CP_ACP, 0, input.data(), static_cast<int>(whole), nullptr, 0);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_ACP, 0, input.data(), static_cast<int>(whole),
                          reinterpret_cast<wchar_t*>(out.data() + start), n);
}

std::string encodeToLocale(std::u16string_view text) {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace platform
