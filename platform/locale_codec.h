// Text to and from the locale's character set (UTF-8 on most systems), the counterpart of
// a thread's ANSI code page. The plain C locale names ASCII; UTF-8 is used then, as
// current systems do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string localeCharset();

// The character sets a terminal can show and send in besides the system's own.
enum class TextEncoding { System, Utf8, ShiftJis, EucJp, Latin1 };

// Bytes of the locale's character set (or of the encoding given) to UTF-16. A character split between two calls is
// kept back and completed by the next call, so a stream decodes the same in any pieces;
// a byte that cannot begin a character becomes U+FFFD.
class LocaleDecoder {
  public:
    explicit LocaleDecoder(TextEncoding encoding = TextEncoding::System);
    ~LocaleDecoder();
    LocaleDecoder(const LocaleDecoder&) = delete;
    LocaleDecoder& operator=(const LocaleDecoder&) = delete;

    void decode(const std::uint8_t* data, std::size_t size, std::u16string& out);
    void reset();  // forgets a partial character
    bool midCharacter() const { return !pending_.empty(); }
    // Ends the text (at a line break, which no character holds): a partial character
    // still kept back becomes U+FFFD.
    void finish(std::u16string& out) {
        if (pending_.empty()) return;
        out.push_back(u'\uFFFD');
        reset();
    }

  private:
    void* cd_;
    TextEncoding encoding_;
    enum class Fast { No, Utf8, Latin1 } fast_ = Fast::No;  // decoded without the system
    bool decodeFast(const std::uint8_t* data, std::size_t size, std::u16string& out);
    std::string pending_;
};

// UTF-16 to the locale's character set; a character without a mapping becomes '?'.
std::string encodeToLocale(std::u16string_view text);
// The same in the encoding given.
std::string encodeText(TextEncoding encoding, std::u16string_view text);

}  // namespace platform
