// libFuzzer target: any datagram, placed in the search's zeroed 2048-byte receive buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "discovery/search_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the receive size on the heap, so that a read past it is caught.
    std::vector<std::uint8_t> buffer(discovery::kSearchReceiveSize, 0);
    std::memcpy(buffer.data(), data, std::min(size, buffer.size()));
    discovery::DeviceRecord record;
    discovery::parseSearchReply(buffer, record);
    // The fuzzer also probes the parser on datagram-sized buffers of any length.
    std::vector<std::uint8_t> exact(data, data + size);
    discovery::parseSearchReply(exact, record);
    return 0;
}
