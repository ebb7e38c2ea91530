// libFuzzer target: whatever a client of the RFC 2217 server sends, cut anywhere. The
// server never fails, never makes more data than it was given, keeps its answers small,
// and answers each line request once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/com_port_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    links::ComPortServer server;
    server.greeting();
    std::string out, reply;
    std::vector<links::ComPortServer::Request> requests;
    std::size_t at = 0;
    while (at < size) {
        // The first byte of each piece says how long the piece is: reads cut anywhere.
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] % 64);
        server.read(std::string_view(reinterpret_cast<const char*>(data) + at, piece), out, reply, requests);
        at += piece;
    }
    if (out.size() > size || reply.size() > 16 * size + 64) std::abort();
    std::size_t lines = 0;
    for (const auto& r : requests) lines += r.kind == links::ComPortServer::Request::Line;
    for (std::size_t i = 0; i < lines; ++i) server.lineHeld(platform::SerialSettings{}, reply);
    const std::size_t answered = reply.size();
    server.lineHeld(platform::SerialSettings{}, reply);  // none waits now
    if (reply.size() != answered) std::abort();
    return 0;
}
