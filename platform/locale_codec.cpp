#include "locale_codec.h"

#include "utf.h"

namespace platform {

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
