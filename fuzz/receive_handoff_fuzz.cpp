// libFuzzer target: the input, cut into chunks at every byte 0xFF, goes through the
// hand-off and comes out whole, in order, with every other byte (zero bytes included)
// exactly as it went in, one announcement per chunk.
#include <cstdint>
#include <string>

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
    std::string taken;
    std::size_t takes = 0;
    while (handoff.take(taken)) ++takes;
    if (taken != expected || announced != chunks || takes != chunks) __builtin_trap();
    return 0;
}
