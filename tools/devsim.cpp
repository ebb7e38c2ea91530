// vxnl48-devsim: a simulated device for tests and the demo. It answers search requests
// on UDP port 5003 with a reply that carries "IAMI", its MAC address, its IPv4 address
// and a kind byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "discovery/search_request.h"
#include "platform/udp_socket.h"

namespace {

struct Options {
    std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::uint8_t ip[4] = {0, 0, 0, 0};
    bool ipGiven = false;
    int kind = 1;
    bool checkPassword = false;
    std::string password;
    int replies = 1;
    std::vector<std::uint8_t> prefix;
    int delayMs = 0;
    int udpPort = discovery::kSearchPort;
};

int usage() {
    std::fprintf(stderr,
                 "usage: vxnl48-devsim [options]\n"
                 "  --ip A.B.C.D        address the reply announces (default: the address\n"
                 "                      the request arrived on)\n"
                 "  --mac XX:XX:XX:XX:XX:XX\n"
                 "  --kind N            reply byte 48 (default 1)\n"
                 "  --password-file F   answer only requests whose password field matches\n"
                 "                      the first line of F\n"
                 "  --replies N         replies per request (default 1)\n"
                 "  --prefix HEX        bytes sent before the marker, e.g. 0102ff\n"
                 "  --delay MS          wait before answering\n"
                 "  --udp-port N        port to listen on (default 5003)\n");
    return 2;
}

bool parseHex(const char* text, std::vector<std::uint8_t>& out) {
    const std::size_t n = std::strlen(text);
    if (n % 2) return false;
    for (std::size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        out.push_back(static_cast<std::uint8_t>(std::strtoul(pair, &end, 16)));
        if (*end) return false;
    }
    return true;
}

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto takeValue = [&]() { ++i; return value != nullptr; };
        if (arg == "--ip") {
            in_addr a{};
            if (!takeValue() || ::inet_pton(AF_INET, value, &a) != 1) return false;
            std::memcpy(o.ip, &a.s_addr, 4);
            o.ipGiven = true;
        } else if (arg == "--mac") {
            unsigned m[6];
            if (!takeValue() || std::sscanf(value, "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3],
                                            &m[4], &m[5]) != 6)
                return false;
            for (int k = 0; k < 6; ++k) o.mac[k] = static_cast<std::uint8_t>(m[k]);
        } else if (arg == "--kind") {
            if (!takeValue()) return false;
            o.kind = std::atoi(value);
        } else if (arg == "--password-file") {
            if (!takeValue()) return false;
            FILE* f = std::fopen(value, "r");
            if (!f) return false;
            char line[256] = {};
            if (!std::fgets(line, sizeof line, f)) line[0] = 0;
            std::fclose(f);
            line[std::strcspn(line, "\r\n")] = 0;
            o.password = line;
            o.checkPassword = true;
        } else if (arg == "--replies") {
            if (!takeValue()) return false;
            o.replies = std::atoi(value);
        } else if (arg == "--prefix") {
            if (!takeValue() || !parseHex(value, o.prefix)) return false;
        } else if (arg == "--delay") {
            if (!takeValue()) return false;
            o.delayMs = std::atoi(value);
        } else if (arg == "--udp-port") {
            if (!takeValue()) return false;
            o.udpPort = std::atoi(value);
        } else {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> buildReply(const Options& o, const std::uint8_t* ip) {
    std::vector<std::uint8_t> reply = o.prefix;
    std::uint8_t body[49] = {'I', 'A', 'M', 'I'};
    std::memcpy(body + 4, o.mac, 6);
    std::memcpy(body + 11, ip, 4);
    body[48] = static_cast<std::uint8_t>(o.kind);
    reply.insert(reply.end(), body, body + sizeof body);
    return reply;
}

// The address of the local interface that a datagram from `peer` would leave by.
bool localAddressTowards(const sockaddr_in& peer, std::uint8_t* out) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) return false;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    const bool ok = ::connect(probe, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
                    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &len) == 0;
    ::close(probe);
    if (ok) std::memcpy(out, &local.sin_addr.s_addr, 4);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) return usage();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const int fd = platform::udpOpen();
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || !platform::udpEnableBroadcast(fd) ||
        !platform::udpBind(fd, {0, 0, 0, 0}, static_cast<std::uint16_t>(o.udpPort))) {
        std::perror("vxnl48-devsim: udp");
        return 1;
    }
    std::printf("listening udp %d\n", o.udpPort);

    discovery::SearchRequest expected{};
    if (o.checkPassword) {
        std::u16string wide(o.password.begin(), o.password.end());
        discovery::buildSearchRequest(wide, expected);
    }

    for (;;) {
        std::uint8_t request[2048];
        platform::Ipv4 from{};
        std::uint16_t fromPort = 0;
        const long got = platform::udpReceive(fd, request, sizeof request, &from, &fromPort);
        if (got < 0) continue;
        const bool isSearch = got == 13 && std::memcmp(request, "FOND", 4) == 0;
        const bool accepted =
            isSearch && (!o.checkPassword || std::memcmp(request, expected.data(), 13) == 0);
        std::printf("request from %u.%u.%u.%u:%u %s\n", from[0], from[1], from[2], from[3],
                    fromPort, accepted ? "answered" : isSearch ? "wrong password" : "not a search");
        if (!accepted) continue;

        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(fromPort);
        std::memcpy(&peer.sin_addr.s_addr, from.data(), 4);
        std::uint8_t ip[4];
        if (o.ipGiven) std::memcpy(ip, o.ip, 4);
        else if (!localAddressTowards(peer, ip)) std::memset(ip, 0, 4);

        if (o.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.delayMs));
        const auto reply = buildReply(o, ip);
        for (int k = 0; k < o.replies; ++k)
            platform::udpSendTo(fd, reply.data(), reply.size(), from, fromPort);
    }
}
