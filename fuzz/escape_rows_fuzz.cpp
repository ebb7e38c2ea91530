// libFuzzer target: any bytes, in chunks of any size, through the rows of a view that reads
// escape sequences (in UTF-8, where C1 controls take two bytes): every row reached on its
// own is the row walked from the start, with its runs; the rows counted as the chunks came
// are the rows counted at once; and a find that skips the sequences gives each match at a
// byte of the text, at least as long as its pattern, and counts what it lists. The first
// byte is the chunks' size, the next two the pattern's length and where it is taken from.
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_find.h"
#include "ui/terminal/receive_rows.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t chunk = 1 + data[0] % 64, patternLength = 1 + data[1] % 4, patternAt = data[2];
    data += 3, size -= 3;
    ui::ReceiveViewSettings view{ui::ReceiveViewKind::Text, platform::TextEncoding::Utf8, false};
    view.escapes = true;
    history::ReceiveHistory h;
    ui::ReceiveRows asTheyCame(view);
    for (std::size_t i = 0; i < size; i += chunk) {
        h.append(data + i, std::min(chunk, size - i), 0);
        asTheyCame.update(h);
    }
    ui::ReceiveRows atOnce(view);
    atOnce.update(h);
    check(asTheyCame.count() == atOnce.count());
    std::vector<ui::ReceiveRows::Runs> runs;
    const auto all = atOnce.text(h, 0, static_cast<std::size_t>(atOnce.count()), &runs);
    check(all.size() == atOnce.count());
    for (std::uint64_t r = 0; r < all.size(); ++r) {
        std::vector<ui::ReceiveRows::Runs> one;
        check(atOnce.text(h, r, 1, &one).at(0) == all[r]);
        check(one.at(0) == runs[r]);
        std::size_t covered = 0;
        for (const vt::Line::Run& run : runs[r]) covered = run.start + run.length;
        check(covered <= all[r].size());
    }
    if (patternAt + patternLength <= size) {
        history::FindPattern p{std::string(reinterpret_cast<const char*>(data) + patternAt, patternLength), true};
        p.skipSequences = true;
        p.encoding = view.encoding;
        const std::vector<std::uint64_t> found = history::matchesIn(h, p, 0, h.size());
        check(found.size() == history::countMatches(h, p, h.size()));
        std::uint64_t after = 0;
        for (std::uint64_t m : found) {
            check(m >= after && static_cast<char>(h.at(m)) == p.bytes[0]);
            const std::uint64_t length = history::matchLength(h, p, m);
            check(length >= p.bytes.size() && m + length <= h.size());
            check(history::findForward(h, p, m) == m);
            after = m + length;
        }
    }
    return 0;
}
