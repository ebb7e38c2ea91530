// vxnl48-devsim: a simulated device for tests and the demo. It answers search requests
// on UDP port 5003 with a reply that carries "IAMI", its MAC address, its IPv4 address
// and a kind byte; with --tcp it serves the data channel on TCP port 5000, and with --pty
// it plays a device on the far side of a pseudo-terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// Plays the device's side of the search and of both data links. The options are parsed once; the
// TCP and pseudo-terminal servers then run on detached threads with their own copies, while the
// search loop keeps the main thread. Each TCP connection gets a further thread, whose behaviour is
// chosen by the prefix of the mode string. The threads otherwise work apart; only in bridge mode
// do the two sides find each other, through three atomics that hold their descriptors and whether
// the port is open.
struct Options {
    std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Used only when ipGiven is set; otherwise the address is worked out anew for each accepted
    // request.
    std::uint8_t ip[4] = {0, 0, 0, 0};
    bool ipGiven = false;
    int kind = 1;
    bool checkPassword = false;
    std::string password;
    int replies = 1;
    int junk = 0;   // datagrams without the marker sent before the reply
    int empty = 0;  // zero-length datagrams sent before the reply
    std::vector<std::uint8_t> prefix;
    int delayMs = 0;
    bool replyToGiven = false;  // answer to this address instead of the sender's
    std::uint8_t replyTo[4] = {};
    int udpPort = discovery::kSearchPort;
    std::string tcpMode;  // empty: no TCP server
    int tcpPort = 5000;
    bool pty = false;
    std::string ptyMode = "echo";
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
                 "  --junk N            datagrams without the marker sent before the reply\n"
                 "  --empty N           zero-length datagrams sent before the reply\n"
                 "  --prefix HEX        bytes sent before the marker, e.g. 0102ff\n"
                 "  --delay MS          wait before answering\n"
                 "  --reply-to A.B.C.D  answer to this address (at the request's port), e.g.\n"
                 "                      255.255.255.255 or the subnet's broadcast address,\n"
                 "                      out of the interface the request came in on\n"
                 "  --udp-port N        port to listen on (default 5003)\n"
                 "  --tcp MODE          serve TCP: echo | reply:TEXT |\n"
                 "                      stream:BYTES[:BYTES_PER_SECOND[:unbroken]] |\n"
                 "                      close:MS (echo, then close) | silent |\n"
                 "                      reset:MS (a reset after MS) |\n"
                 "                      slow:BYTES_PER_SECOND:LINE_MS (reads slowly, says\n"
                 "                      how much it read every LINE_MS and the total at the\n"
                 "                      end of the PC's side)\n"
                 "  --tcp-port N        default 5000\n"
                 "  --pty [MODE]        a device on a pseudo-terminal (echo | silent); prints\n"
                 "                      'pty PATH' once it is ready. With MODE pair: a line\n"
                 "                      between two pseudo-terminals, 'pty PATH' and\n"
                 "                      'pty-peer PATH', so that a program on the peer\n"
                 "                      plays the device\n"
                 "  --tcp bridge --pty bridge\n"
                 "                      an adapter: what the PC sends to its TCP side comes\n"
                 "                      out of its serial side (the pseudo-terminal) and the\n"
                 "                      other way round; a side whose other side is not open\n"
                 "                      gets its bytes back\n");
    return 2;
}

// Two digits make one byte, so 0102ff gives 01, 02 and ff. An odd length is refused before
// anything is stored, but a bad pair only after it was appended, so out counts only when the
// result is true.
bool parseHex(const char* text, std::vector<std::uint8_t>& out) {
    const std::size_t n = std::strlen(text);
    if (n % 2) return false;
    for (std::size_t i = 0; i < n; i += 2) {
        // strtoul needs a terminated string; run on the text itself it would read past the two
        // digits.
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        out.push_back(static_cast<std::uint8_t>(std::strtoul(pair, &end, 16)));
        if (*end) return false;
    }
    return true;
}

// Goes through the arguments once. False means an unknown option or a missing or unreadable value,
// and makes main print the usage. A repeated option replaces the earlier value, except --prefix,
// which appends to it.
bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps over the value and tells whether there was one. Each option that needs a value
        // must call it exactly once, before it uses value, or the value would be parsed as the
        // next option.
        auto takeValue = [&]() {
            ++i;
            return value != nullptr;
        };
        if (arg == "--ip") {
            in_addr a{};
            // The order matters: takeValue comes first so that inet_pton is not given a null
            // pointer.
            if (!takeValue() || ::inet_pton(AF_INET, value, &a) != 1) return false;
            std::memcpy(o.ip, &a.s_addr, 4);
            o.ipGiven = true;
        } else if (arg == "--reply-to") {
            in_addr a{};
            if (!takeValue() || ::inet_pton(AF_INET, value, &a) != 1) return false;
            std::memcpy(o.replyTo, &a.s_addr, 4);
            o.replyToGiven = true;
        } else if (arg == "--mac") {
            unsigned m[6];
            if (!takeValue() || std::sscanf(value, "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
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
            // An empty file gives an empty password, and the check is turned on all the same.
            if (!std::fgets(line, sizeof line, f)) line[0] = 0;
            std::fclose(f);
            // strcspn gives the length before the first CR or LF, or the whole length if there is
            // none, so a file without a line end works too.
            line[std::strcspn(line, "\r\n")] = 0;
            o.password = line;
            o.checkPassword = true;
        } else if (arg == "--replies") {
            if (!takeValue()) return false;
            o.replies = std::atoi(value);
        } else if (arg == "--junk") {
            if (!takeValue()) return false;
            o.junk = std::atoi(value);
        } else if (arg == "--empty") {
            if (!takeValue()) return false;
            o.empty = std::atoi(value);
        } else if (arg == "--prefix") {
            if (!takeValue() || !parseHex(value, o.prefix)) return false;
        } else if (arg == "--delay") {
            if (!takeValue()) return false;
            o.delayMs = std::atoi(value);
        } else if (arg == "--tcp") {
            if (!takeValue()) return false;
            o.tcpMode = value;
        } else if (arg == "--tcp-port") {
            if (!takeValue()) return false;
            o.tcpPort = std::atoi(value);
        } else if (arg == "--pty") {
            o.pty = true;
            // The mode is optional: the next argument is taken only if it does not begin with a
            // dash. In "--pty --tcp echo" the pseudo-terminal keeps its default mode and --tcp is
            // parsed next.
            if (value && value[0] != '-') o.ptyMode = argv[++i];
        } else if (arg == "--udp-port") {
            if (!takeValue()) return false;
            o.udpPort = std::atoi(value);
        } else {
            return false;
        }
    }
    return true;
}

// After the prefix come 49 bytes: the marker at 0 to 3, the MAC address at 4 to 9, the IPv4
// address at 11 to 14 and the kind at 48; the others are zero. A prefix of three bytes moves all
// of this by three and makes a reply of 52 bytes.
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
    // Connecting a UDP socket sends nothing. It makes the kernel choose a route and with it the
    // local address, which getsockname then reads.
    const bool ok = ::connect(probe, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
                    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &len) == 0;
    ::close(probe);
    if (ok) std::memcpy(out, &local.sin_addr.s_addr, 4);
    return ok;
}

}  // namespace

// Handles one datagram at a time in a loop without an exit. If the socket cannot be set up, the
// whole process ends with status 1, and the TCP and pseudo-terminal threads with it.
void answerSearches(const Options& o) {
    const int fd = platform::udpOpen();
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || !platform::udpEnableBroadcast(fd) || !platform::udpTellArrivalInterface(fd) ||
        !platform::udpBind(fd, {0, 0, 0, 0}, static_cast<std::uint16_t>(o.udpPort))) {
        std::perror("vxnl48-devsim: udp");
        std::exit(1);
    }
    std::printf("listening udp %d\n", o.udpPort);

    // Built once, before the loop, by the same function that makes real requests, so that a
    // password can be checked by comparing bytes without decoding the field.
    discovery::SearchRequest expected{};
    if (o.checkPassword) {
        // Widened byte by byte, which keeps the characters of an ASCII password.
        std::u16string wide(o.password.begin(), o.password.end());
        discovery::buildSearchRequest(wide, expected);
    }

    for (;;) {
        std::uint8_t request[2048];
        platform::Ipv4 from{};
        std::uint16_t fromPort = 0;
        unsigned arrival = 0;
        const long got = platform::udpReceive(fd, request, sizeof request, &from, &fromPort, &arrival);
        if (got < 0) continue;
        // The length must be exact: a datagram of 12 or 14 bytes is not a search even if it begins
        // with FOND.
        const bool isSearch = got == 13 && std::memcmp(request, "FOND", 4) == 0;
        const bool accepted = isSearch && (!o.checkPassword || std::memcmp(request, expected.data(), 13) == 0);
        std::printf("request from %u.%u.%u.%u:%u %s\n", from[0], from[1], from[2], from[3], fromPort,
                    accepted   ? "answered"
                    : isSearch ? "wrong password"
                               : "not a search");
        if (!accepted) continue;

        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(fromPort);
        std::memcpy(&peer.sin_addr.s_addr, from.data(), 4);
        std::uint8_t ip[4];
        // An address from the options wins, then the one the route back to the sender gives; if
        // that fails too, the reply announces 0.0.0.0.
        if (o.ipGiven)
            std::memcpy(ip, o.ip, 4);
        else if (!localAddressTowards(peer, ip))
            std::memset(ip, 0, 4);

        // This holds up the whole loop; requests that come in meanwhile wait in the socket's
        // buffer.
        if (o.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.delayMs));
        const auto reply = buildReply(o, ip);
        // IAMI does occur here, but behind a NUL: a search that stops at the first NUL misses it,
        // while one over all the bytes finds it.
        const char junk[] = "JUNK\0IAMI not a reply";
        for (int k = 0; k < o.junk; ++k) platform::udpSendTo(fd, junk, sizeof junk, from, fromPort);
        // The length 0 makes the datagram empty; junk only supplies a valid pointer.
        for (int k = 0; k < o.empty; ++k) platform::udpSendTo(fd, junk, 0, from, fromPort);
        for (int k = 0; k < o.replies; ++k) {
            if (o.replyToGiven)
                platform::udpSendVia(fd, reply.data(), reply.size(),
                                     {o.replyTo[0], o.replyTo[1], o.replyTo[2], o.replyTo[3]}, fromPort, arrival,
                                     {0, 0, 0, 0});
            else
                platform::udpSendTo(fd, reply.data(), reply.size(), from, fromPort);
        }
    }
}

namespace {

// Line k of a stream: an eight-digit number and a fixed text, 64 bytes with its LF (a
// space instead in a stream without line breaks).
std::string streamLine(std::size_t k, bool lineBreaks) {
    // Room for the 64 characters and the terminating NUL, which holds while k has at most eight
    // digits.
    char line[65];
    std::snprintf(line, sizeof line, "%08zu the quick brown fox jumps over the lazy dog 0123456789\n", k);
    // Index 63 is the LF, the last of the 64, so the length stays the same.
    if (!lineBreaks) line[63] = ' ';
    return line;
}

// slow:BYTES_PER_SECOND:LINE_MS: reads no faster than the rate and says how much it has
// read every LINE_MS; when the PC ends its side, says the total and closes.
void serveSlowReader(int c, const std::string& mode) {
    char* end = nullptr;
    // The 5 skips "slow:". With slow:1000:500 the rate is 1000 and end stops at the second colon,
    // so a line is due every 500 ms; without that part it is every 1000 ms.
    const double rate = std::strtod(mode.c_str() + 5, &end);
    const int lineMs = *end == ':' ? std::atoi(end + 1) : 1000;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto nextLine = start + std::chrono::milliseconds(lineMs);
    std::size_t total = 0;
    // Without MSG_NOSIGNAL, sending after the PC has closed would raise SIGPIPE and end the whole
    // simulator.
    const auto say = [c](const std::string& text) { ::send(c, text.data(), text.size(), MSG_NOSIGNAL); };
    for (;;) {
        // Waits until the moment by which total bytes are due: 2560 bytes at 1000 per second are
        // due 2.56 s after the start. Counting from the start keeps delays from adding up.
        // Meanwhile unread data fills the socket's buffers, which in the end slows the sender
        // down.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(total / rate));
        if (Clock::now() >= nextLine) {
            say("read " + std::to_string(total) + "\n");
            // Moved on from the time it was due, not from now, so a late line does not shift the
            // ones after it.
            nextLine += std::chrono::milliseconds(lineMs);
        }
        char buf[256];
        pollfd p{c, POLLIN, 0};
        // The short timeout lets the lines go on while the PC sends nothing.
        if (::poll(&p, 1, 50) == 0) continue;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n < 0) {
            std::printf("tcp slow reader failed after %zu bytes\n", total);
            break;
        }
        // The PC has ended only its sending direction, so it can still receive the total before
        // the close.
        if (n == 0) {
            say("total " + std::to_string(total) + "\n");
            std::printf("tcp slow reader total %zu\n", total);
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    ::close(c);
}

// The adapter of --tcp bridge --pty bridge: its TCP connection (-1 when none), its
// pseudo-terminal's device side, and whether a program has the port open.
std::atomic<int> bridgeTcp{-1}, bridgePty{-1};
// Set only by the pseudo-terminal's thread; the connection threads just read it.
std::atomic<bool> bridgePortOpen{false};

void printBytes(const char* what, const char* buf, ssize_t n) {
    std::printf("%s received %zd bytes:", what, n);
    // Without the cast a byte such as 0x93 could be sign-extended and printed as ffffff93.
    for (ssize_t i = 0; i < n; ++i) std::printf(" %02x", static_cast<unsigned char>(buf[i]));
    std::printf("\n");
}

// A write may take only part of the bytes, so it goes on from where the last one stopped. A full
// buffer or an interruption is tried again after 1 ms; on other errors the remaining bytes are
// dropped and the caller is not told.
void writeAll(int fd, const char* buf, ssize_t n) {
    for (ssize_t at = 0; at < n;) {
        const ssize_t w = ::write(fd, buf + at, n - at);
        if (w > 0)
            at += w;
        else if (w < 0 && errno != EAGAIN && errno != EINTR)
            return;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The TCP side of the adapter: to the serial side while a program has the port open.
void serveBridgeTcp(int c) {
    // From here on the serial side sends what it reads to this connection.
    bridgeTcp = c;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        printBytes("tcp", buf, n);
        // bridgePty is -1 until the pseudo-terminal has been set up; until then, as with a closed
        // port, the bytes go back to the PC.
        if (bridgePortOpen && bridgePty >= 0)
            writeAll(bridgePty, buf, n);
        else
            ::send(c, buf, n, MSG_NOSIGNAL);
    }
    // Cleared before the close, so that the serial side's next look does not find a descriptor
    // that is closed or already used for something else.
    bridgeTcp = -1;
    ::close(c);
    std::printf("tcp closed\n");
}

// Owns the connection, and every path closes it. The bridge, slow and reset modes end in their own
// branches; a stream goes on to the loop at the bottom once it is sent, and the remaining modes go
// straight there. A mode that matches nothing reads and prints without answering, like silent.
void serveConnection(int c, const std::string& mode) {
    if (mode == "bridge") return serveBridgeTcp(c);
    if (mode.rfind("slow:", 0) == 0) return serveSlowReader(c, mode);
    if (mode.rfind("reset:", 0) == 0) {  // reset:MS: a reset after MS milliseconds
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(mode.c_str() + 6)));
        // Lingering switched on with a time of zero makes close send a reset instead of an orderly
        // end.
        linger l{1, 0};
        ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(c);
        std::printf("tcp reset\n");
        return;
    }
    if (mode.rfind("stream:", 0) == 0) {
        // stream:BYTES[:BYTES_PER_SECOND[:unbroken]]
        char* end = nullptr;
        std::size_t left = std::strtoull(mode.c_str() + 7, &end, 10);
        // strtod moves end on, so the next line sees only what follows the rate.
        // stream:1000:500:unbroken gives 1000 bytes, a rate of 500 and no line breaks; stream:1000
        // gives rate 0, which means unlimited, with line breaks.
        const double rate = *end == ':' ? std::strtod(end + 1, &end) : 0;
        const bool lineBreaks = std::strcmp(end, ":unbroken") != 0;
        // About a twentieth of a second's data, but at least one line: a rate of 10000 gives 500,
        // while 1000 would give 50 and is raised to 64.
        const std::size_t blockSize = rate > 0 ? std::max<std::size_t>(64, static_cast<std::size_t>(rate / 20)) : 65536;
        const auto start = std::chrono::steady_clock::now();
        std::size_t sent = 0;
        std::string block;
        for (std::size_t k = 0; left > 0;) {
            block.clear();
            while (block.size() < blockSize && block.size() < left) block += streamLine(k++, lineBreaks);
            // Blocks are filled with whole lines, so a size of 500 gives 512 bytes. Only the end
            // of the stream is cut: with 100 bytes left, two lines make 128 and are trimmed to
            // 100.
            block.resize(std::min(block.size(), left));
            if (::send(c, block.data(), block.size(), MSG_NOSIGNAL) <= 0) break;
            left -= block.size();
            sent += block.size();
            // Paced by the total sent since the start, so the time spent in send is made up for
            // and the average rate holds.
            if (rate > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(sent / rate));
        }
        ::shutdown(c, SHUT_WR);
    }
    // A finished stream has already ended its sending side; from here it only takes in what the PC
    // still sends, until the PC closes.
    const auto start = std::chrono::steady_clock::now();
    // -1 means no time limit, and poll then waits for as long as it takes.
    const int closeAfter = mode.rfind("close:", 0) == 0 ? std::atoi(mode.c_str() + 6) : -1;
    for (;;) {
        pollfd p{c, POLLIN, 0};
        int wait = -1;
        if (closeAfter >= 0) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            // With close:500 and 120 ms gone, 380 remain. The floor of 0 matters because poll
            // takes a negative timeout as no limit.
            wait = std::max<int>(0, closeAfter - static_cast<int>(spent));
        }
        if (::poll(&p, 1, wait) == 0) break;  // time to close
        char buf[4096];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        std::printf("tcp received %zd bytes:", n);
        for (ssize_t i = 0; i < n; ++i) std::printf(" %02x", static_cast<unsigned char>(buf[i]));
        std::printf("\n");
        // The close mode echoes until its time is up. In the reply mode the text goes out once for
        // each chunk received, however many lines that chunk holds.
        if (mode == "echo" || closeAfter >= 0)
            ::send(c, buf, n, MSG_NOSIGNAL);
        else if (mode.rfind("reply:", 0) == 0)
            ::send(c, mode.c_str() + 6, mode.size() - 6, MSG_NOSIGNAL);
    }
    ::close(c);
    std::printf("tcp closed\n");
}

void serveTcp(const Options& o) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a restarted simulator bind the port while connections of the previous run are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The address stays zero, so the server listens on all interfaces.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(o.tcpPort));
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 4) != 0) {
        std::perror("vxnl48-devsim: tcp");
        std::exit(1);
    }
    // Printed only after listen has succeeded, so whoever waits for this line can connect at once.
    std::printf("listening tcp %d\n", o.tcpPort);
    for (;;) {
        const int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::printf("tcp connected\n");
        // One thread per connection lets several be open together. std::thread copies the mode, so
        // the detached thread does not depend on this loop's options.
        std::thread(serveConnection, c, o.tcpMode).detach();
    }
}

// A raw pseudo-terminal; with keepSlave its far side stays open, raw, so that bytes
// written to it wait there until a program opens the port.
int openRawPty(bool keepSlave) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the process.
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Both calls have to succeed before the far side can be opened.
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
        std::perror("vxnl48-devsim: pty");
        std::exit(1);
    }
    // Raw mode turns off echo, line editing and the translation of CR and LF, so that binary data
    // passes unchanged.
    termios t{};
    ::tcgetattr(m, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m, TCSANOW, &t);
    if (keepSlave) {
        // Left open on purpose: the descriptor lives until the process ends and keeps the far side
        // from hanging up.
        const int s = ::open(::ptsname(m), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::tcgetattr(s, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(s, TCSANOW, &t);
    }
    return m;
}

// Copies what each side's program writes to the other side's program.
void relayPtys() {
    // Both far sides are held open, so a program may open its port late, or close and reopen it,
    // without causing a hang-up here.
    const int a = openRawPty(true), b = openRawPty(true);
    const std::string first = ::ptsname(a);  // ptsname's buffer is reused by the next call
    std::printf("pty %s\npty-peer %s\n", first.c_str(), ::ptsname(b));
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (::poll(p, 2, -1) <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            if (!(p[k].revents & POLLIN)) continue;
            char buf[4096];
            const ssize_t n = ::read(p[k].fd, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                // The bytes are kept until the other side has taken them; until then nothing more
                // is read in either direction.
                const ssize_t w = ::write(p[1 - k].fd, buf + at, n - at);
                if (w > 0)
                    at += w;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
}

// The serial side of the adapter: to the TCP side while it is connected. The port counts
// as closed while the pseudo-terminal's far side is (the device side then reads a hang-up).
void serveBridgePty() {
    // The far side is not held open, because its hang-up is what shows that the port is closed.
    // Opening and closing it once, right below, brings that state about at the start: a far side
    // that was never opened reports no hang-up.
    const int m = openRawPty(false);
    ::close(::open(::ptsname(m), O_RDWR | O_NOCTTY | O_CLOEXEC));  // closed until a program opens it
    bridgePty = m;
    std::printf("pty %s\n", ::ptsname(m));
    for (;;) {
        pollfd p{m, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        // A hang-up together with POLLIN means that the program left bytes behind; they are read
        // first, and only then does the port count as closed.
        if (ready > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            bridgePortOpen = false;
            // poll returns at once during a hang-up, so without this pause the loop would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // A timeout counts as open too: a quiet port with no hang-up still has a program on it.
        bridgePortOpen = true;
        if (ready <= 0 || !(p.revents & POLLIN)) continue;
        char buf[4096];
        const ssize_t n = ::read(m, buf, sizeof buf);
        if (n <= 0) continue;
        printBytes("pty", buf, n);
        // Read once, so that the check and the send use the same descriptor even if the connection
        // ends in between.
        const int c = bridgeTcp;
        if (c >= 0)
            ::send(c, buf, n, MSG_NOSIGNAL);
        else
            writeAll(m, buf, n);
    }
}

// The pair and bridge modes have loops of their own. Here echo writes the bytes back, and other
// modes only print them.
void servePty(const Options& o) {
    if (o.ptyMode == "pair") return relayPtys();
    if (o.ptyMode == "bridge") return serveBridgePty();
    const int m = openRawPty(false);
    std::printf("pty %s\n", ::ptsname(m));
    for (;;) {
        char buf[4096];
        const ssize_t n = ::read(m, buf, sizeof buf);
        if (n < 0 && errno == EIO) {  // nobody has the port open yet: wait for someone
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (n <= 0) continue;
        std::printf("pty received %zd bytes:", n);
        for (ssize_t i = 0; i < n; ++i) std::printf(" %02x", static_cast<unsigned char>(buf[i]));
        std::printf("\n");
        if (o.ptyMode == "echo") [[maybe_unused]]
            auto w = ::write(m, buf, n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) return usage();
    // Line buffering, even into a pipe, lets a program that waits for the listening and pty lines
    // see them at once. It is set before the threads start to print.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!o.tcpMode.empty()) std::thread(serveTcp, o).detach();
    if (o.pty) std::thread(servePty, o).detach();
    // Holds the main thread: returning from main would end the process and the detached servers
    // with it.
    answerSearches(o);
}
