// libFuzzer target: any bytes through the escape reader into lines, each byte a character
// (as Latin-1 reads them, C1 controls included), the lines cut at LF as the view cuts them
// and each carried into the next: the runs cover each line's text, and the lines stay
// bounded.
#include <cstdint>
#include <cstdlib>

#include "vt/line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vt::Line line;
    auto check = [&] {
        const std::u16string text = line.text();
        std::size_t covered = 0;
        for (const vt::Line::Run& r : line.runs()) {
            if (r.start != covered || r.length == 0) std::abort();
            covered += r.length;
        }
        if (covered != text.size() || line.columns() > (1u << 16)) std::abort();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            check();
            line = vt::Line(line.carry());
            continue;
        }
        // Two bytes now and then make a character of the wide and combining ranges.
        if (data[i] == 0xff && i + 2 < size) {
            line.feed(static_cast<char32_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
            continue;
        }
        line.feed(static_cast<char32_t>(data[i]));
    }
    check();
    return 0;
}
