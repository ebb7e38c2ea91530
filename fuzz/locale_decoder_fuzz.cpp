// libFuzzer target: received bytes in the locale's character set, decoded whole and in
// two pieces split anywhere. In UTF-8 both give the same text; in locales whose
// converters give several characters for a byte (TSCII) or hold a letter back for a
// combining mark (CP1255), decoding never writes out of bounds. The odd locales are made
// with localedef on the first call.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/locale_codec.h"

namespace {

const char* const kLocales[] = {"C.UTF-8", "ta_IN.TSCII", "he_IL.CP1255"};

void makeLocales() {
    char folder[] = "/tmp/vxnl48-fuzz-locales-XXXXXX";
    if (!::mkdtemp(folder)) return;
    const std::string f(folder);
    std::system(("localedef -c -i ta_IN -f TSCII " + f + "/ta_IN.TSCII >/dev/null 2>&1").c_str());
    std::system(("localedef -c -i he_IL -f CP1255 " + f + "/he_IL.CP1255 >/dev/null 2>&1").c_str());
    ::setenv("LOCPATH", folder, 1);
    // The locales stay loaded once set; the folder goes when the fuzzer ends.
    static const std::string keep = f;
    std::atexit([] { std::system(("rm -rf --one-file-system " + keep).c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool made = (makeLocales(), true);
    (void)made;
    if (size < 2) return 0;
    const std::size_t which = data[0] % 3;
    if (!std::setlocale(LC_ALL, kLocales[which])) __builtin_trap();  // the locale must exist
    const std::size_t split = data[1] % size;
    data += 2, size -= 2;
    const std::size_t cut = split < size ? split : size;

    platform::LocaleDecoder whole, pieces;
    std::u16string a, b;
    whole.decode(data, size, a);
    pieces.decode(data, cut, b);
    pieces.decode(data + cut, size - cut, b);
    whole.finish(a);
    pieces.finish(b);
    if (which == 0 && a != b) __builtin_trap();

    // Every unit decoded is valid UTF-16 text: encoding it back never fails.
    platform::encodeToLocale(a);
    platform::encodeToLocale(b);
    return 0;
}
