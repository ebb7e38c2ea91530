// libFuzzer target: any chunk of up to 2048 bytes through the hand-off is taken up to its
// first zero byte, and nothing of it stays behind for the next chunk.
#include <cstdint>
#include <cstring>
#include <string>

#include "link/receive_handoff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > links::kReceiveBufferSize) return 0;
    links::ReceiveHandoff handoff;
    handoff.put(data, size, [] {});
    std::string taken;
    handoff.take(taken);
    const std::size_t expected = ::strnlen(reinterpret_cast<const char*>(data), size);
    if (taken.size() != expected || std::memcmp(taken.data(), data, expected) != 0)
        __builtin_trap();
    const std::uint8_t one = 'x';
    handoff.put(&one, 1, [] {});
    taken.clear();
    handoff.take(taken);
    if (taken != "x") __builtin_trap();
    return 0;
}
