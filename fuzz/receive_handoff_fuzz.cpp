// libFuzzer target: the input, cut into chunks at every byte 0xFF, goes through the
// hand-off and comes out whole, in order, with every other byte (zero bytes included)
// exactly as it went in, one announcement per chunk, taken one at a time or several at once.
#include <cstdint>
#include <string>
#include <vector>

#include "link/receive_handoff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    links::ReceiveHandoff handoff;
    std::string expected;
    std::size_t announced = 0, chunks = 0, start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0xFF) continue;
        handoff.put(data + start, i - start, [&] { ++announced; });
        expected.append(reinterpret_cast<const char*>(data + start), i - start);
        ++chunks;
        start = i + 1;
    }
    // One chunk at a time and several at once, by turns (as many bytes as the input's
    // first byte says).
    std::string taken;
    std::size_t takes = 0;
    std::vector<links::ReceiveHandoff::Chunk> several;
    for (bool one = true;; one = !one) {
        if (one) {
            if (!handoff.take(taken)) break;
            ++takes;
            continue;
        }
        const std::size_t n = handoff.take(several, size > 0 ? data[0] : 0);
        for (std::size_t i = 0; i < n; ++i) taken += several[i].bytes;
        takes += n;
    }
    if (taken != expected || announced != chunks || takes != chunks) __builtin_trap();
    return 0;
}
