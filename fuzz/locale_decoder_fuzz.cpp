// libFuzzer target: received bytes in the locale's character set (UTF-8 here), decoded
// whole and in two pieces split anywhere, must give the same text.
#include <clocale>
#include <cstdint>
#include <string>

#include "platform/locale_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool localeSet = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    (void)localeSet;
    if (size == 0) return 0;
    const std::size_t split = data[0] % size;
    ++data, --size;
    const std::size_t cut = split < size ? split : size;

    platform::LocaleDecoder whole, pieces;
    std::u16string a, b;
    whole.decode(data, size, a);
    pieces.decode(data, cut, b);
    pieces.decode(data + cut, size - cut, b);
    if (a != b) __builtin_trap();

    // Every unit decoded is valid UTF-16 text: encoding it back never fails.
    platform::encodeToLocale(a);
    return 0;
}
