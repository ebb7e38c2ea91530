#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <cstring>

#include "locale_codec.h"
#include "utf.h"

namespace platform {
namespace {

constexpr std::size_t kMaxCharBytes = 8;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string charsetOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::ShiftJis:
            return "CP932";
        case TextEncoding::EucJp:
            return "EUC-JP";
        case TextEncoding::Latin1:
            return "ISO-8859-1";
        case TextEncoding::System:
            break;
    }
    return localeCharset();
}

}  // namespace

std::string localeCharset() {
    const char* cs = ::nl_langinfo(CODESET);
    if (!cs || !*cs || std::strcmp(cs, "ANSI_X3.4-1968") == 0 || std::strcmp(cs, "ASCII") == 0) return "UTF-8";
    return cs;
}

ByteForm byteFormOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return ByteForm::Utf8;
        case TextEncoding::ShiftJis:
            return ByteForm::ShiftJis;
        case TextEncoding::EucJp:
            return ByteForm::EucJp;
        case TextEncoding::Latin1:
            return ByteForm::Single;
        case TextEncoding::System:
            break;
    }
    std::string name = localeCharset();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto is = [&name](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };
    if (is({"UTF-8", "UTF8"})) return ByteForm::Utf8;
    if (is({"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "SHIFT-JIS"})) return ByteForm::ShiftJis;
    if (is({"EUC-JP", "EUCJP", "EUC-JP-MS"})) return ByteForm::EucJp;
    if (is({"GBK", "GB2312", "GB18030", "BIG5", "BIG5-HKSCS", "EUC-KR", "EUC-CN", "EUC-TW", "CP936", "CP949", "CP950",
            "UHC", "JOHAB"}))
        return ByteForm::DoubleByte;
    return ByteForm::Single;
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

// The converter's output goes into `out` from unit `written` on; the buffer grows as
// needed (a byte may become several characters in some character sets).
namespace {
class Output {
  public:
    Output(std::u16string& out, std::size_t room) : out_(out), written_(out.size()) {
        out_.resize(written_ + room + 8);
    }
    ~Output() { out_.resize(written_); }
    char* at() { return reinterpret_cast<char*>(out_.data() + written_); }
    std::size_t left() const { return (out_.size() - written_) * 2; }
    void advance(char* to) { written_ = static_cast<std::size_t>(to - reinterpret_cast<char*>(out_.data())) / 2; }
    void grow() { out_.resize(out_.size() * 2 + 16); }
    void push(char16_t unit) {
        if (written_ == out_.size()) grow();
        out_[written_++] = unit;
    }

  private:
    std::u16string& out_;
    std::size_t written_;
};

// Whatever the converter still holds (a letter kept back for a combining mark that may
// follow) goes out; it is then in its initial state.
void flush(iconv_t cd, Output& output) {
    for (;;) {
        char* to = output.at();
        std::size_t left = output.left();
        const std::size_t r = ::iconv(cd, nullptr, nullptr, &to, &left);
        output.advance(to);
        if (r != static_cast<std::size_t>(-1) || errno != E2BIG) return;
        output.grow();
    }
}
}  // namespace

void LocaleDecoder::decode(const std::uint8_t* data, std::size_t size, std::u16string& out) {
    if (decodeFast(data, size, out)) return;
    std::string input = std::move(pending_);
    pending_.clear();
    input.append(reinterpret_cast<const char*>(data), size);
    const auto cd = static_cast<iconv_t>(cd_);

    char* in = input.data();
    std::size_t inLeft = input.size();
    Output output(out, inLeft);
    // In slices with room for four characters a byte (the most any character set gives),
    // so that the converter is never cut short in the middle of a byte's characters.
    constexpr std::size_t kSlice = 4096;
    while (inLeft > 0) {
        const std::size_t slice = std::min(inLeft, kSlice);
        while (output.left() < (slice * 4 + 8) * 2) output.grow();
        char* to = output.at();
        std::size_t left = output.left();
        std::size_t sliceLeft = slice;
        const std::size_t r = ::iconv(cd, &in, &sliceLeft, &to, &left);
        output.advance(to);
        inLeft -= slice - sliceLeft;
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) {
            output.grow();
            continue;
        }
        if (errno == EINVAL && sliceLeft < inLeft) continue;  // the next slice completes it
        if (errno == EINVAL && inLeft < kMaxCharBytes) {      // a character to be completed later
            pending_.assign(in, inLeft);
            break;
        }
        // An invalid byte (or an incomplete one too long to be a character).
        flush(cd, output);
        output.push(u'\uFFFD');
        ++in, --inLeft;
    }
    // Nothing is kept back past the bytes given: the text stays in the order received,
    // whatever comes next (a line break, ASCII widened without the converter).
    flush(cd, output);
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
