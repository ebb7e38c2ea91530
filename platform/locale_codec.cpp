#include "locale_codec.h"

#include "utf.h"

namespace platform {

std::size_t characterLength(ByteForm form, std::uint8_t lead) {
    switch (form) {
        case ByteForm::Single:
            return 1;
        case ByteForm::Utf8:
            return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        case ByteForm::ShiftJis:
            return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
        case ByteForm::EucJp:
            return lead == 0x8F ? 3 : (lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE)) ? 2 : 1;
        case ByteForm::DoubleByte:
            return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    }
    return 1;
}

// UTF-8 and Latin-1 are decoded here, the same on every system and far faster than
// through the system's converter; the other character sets go through it.
bool LocaleDecoder::decodeFast(const std::uint8_t* data, std::size_t size, std::u16string& out) {
    if (fast_ == Fast::Utf8) {
        decodeUtf8Piece(pending_, data, size, out);
        return true;
    }
    if (fast_ == Fast::Latin1) {
        out.append(data, data + size);
        return true;
    }
    return false;
}

}  // namespace platform
