// libFuzzer target: the history against a plain model that keeps every byte with its own
// arrival time. The input is a list of chunks: a length byte, a time step byte (signed,
// so that the clock may go back), then the chunk's bytes. Every byte comes back; a line
// start's time is exact, any byte's time at most 10 ms early; a walk with a cursor, a
// snapshot and a history built again after clear() all agree.
#include <cstdint>
#include <string>
#include <vector>

#include "history/receive_history.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void build(history::ReceiveHistory& h, const std::uint8_t* data, std::size_t size, std::string& bytes,
           std::vector<history::Millis>& times) {
    history::Millis now = 1'700'000'000'000;
    std::size_t i = 0;
    while (i + 2 <= size) {
        const std::size_t length = data[i];
        now += static_cast<std::int8_t>(data[i + 1]);
        i += 2;
        const std::size_t n = std::min(length, size - i);
        h.append(data + i, n, now);
        bytes.append(reinterpret_cast<const char*>(data + i), n);
        times.insert(times.end(), n, now);
        i += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Within the history's allowance for time marks, which a long history shares out by
    // its size (tested there).
    if (size > 4096) return 0;
    history::ReceiveHistory h;
    std::string bytes;
    std::vector<history::Millis> times;
    h.append(reinterpret_cast<const std::uint8_t*>("old"), 3, 5);
    h.clear();
    build(h, data, size, bytes, times);

    check(h.size() == bytes.size());
    check(h.bytes(0, h.size()) == bytes);
    auto snapshot = h.snapshot();
    history::ReceiveHistory::TimeCursor cursor(*snapshot, 0);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const bool lineStart = k == 0 || bytes[k - 1] == '\n' || (bytes[k - 1] == '\r' && bytes[k] != '\n');
        const history::Millis t = h.timeAt(k);
        check(snapshot->at(k) == static_cast<std::uint8_t>(bytes[k]));
        check(cursor.timeAt(k) == t);
        if (lineStart)
            check(t == times[k]);
        else
            check(t <= times[k] && times[k] - t < 10);
    }
    return 0;
}
