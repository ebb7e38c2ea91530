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

// How an encoding lays characters out in bytes, so that a text can start on a
// character's first byte anywhere in a stream. In every form but UTF-8, a byte below 0x40
// is a character of its own and never the second byte of one.
enum class ByteForm {
    Single,  // a byte a character
    Utf8,
    ShiftJis,    // 0x81-0x9F and 0xE0-0xFC begin two bytes
    EucJp,       // 0x8E and 0xA1-0xFE begin two bytes, 0x8F three
    DoubleByte,  // 0x81-0xFE begin two bytes (GBK, Big5, the Korean sets)
};
ByteForm byteFormOf(TextEncoding encoding);
// The bytes of the character that begins with `lead`.
std::size_t characterLength(ByteForm form, std::uint8_t lead);

// Bytes of the locale's character set (or of the encoding given) to UTF-16. A character split between two calls is
// kept back and completed by the next call, so a stream decodes the same in any pieces;
// a byte that cannot begin a character becomes U+FFFD. Nothing else is kept back between
// calls: a letter that a converter would hold for a combining mark goes out at the end of
// its call.
class LocaleDecoder {
  public:
    explicit LocaleDecoder(TextEncoding encoding = TextEncoding::System);
    ~LocaleDecoder();
    LocaleDecoder(const LocaleDecoder&) = delete;
    LocaleDecoder& operator=(const LocaleDecoder&) = delete;

    void decode(const std::uint8_t* data, std::size_t size, std::u16string& out);
    void reset();  // forgets a partial character
    TextEncoding encoding() const { return encoding_; }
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
