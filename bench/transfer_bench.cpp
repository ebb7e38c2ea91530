// The file transfers' figures: each protocol on a simulated 115200-baud line (8N1: 11,520
// bytes a second each way, 1 ms each way of latency, the far side answering at once), as
// a share of the line's rate; and ZMODEM between two threads over a loopback TCP
// connection, in MB/s, with the rate of a plain copy over the same connection beside it
// (the physical limit here). Random bytes throughout: a worst case for ZMODEM's escapes.
// Usage: transfer_bench [MEGABYTES_OVER_TCP]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <thread>

#include "transfer/transfer.h"
#include "transfer/zmodem.h"

namespace {

std::string randomBytes(std::size_t size) {
    std::mt19937 rnd(7);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rnd());
    if (!s.empty() && s.back() == 0x1A) s.back() = 'x';
    return s;
}

struct CountingSink final : transfer::Sink {
    std::size_t bytes = 0;
    bool begin(const std::string&, std::uint64_t) override { return true; }
    bool write(const char*, std::size_t size) override { return bytes += size, true; }
    bool end() override { return true; }
    void abandon() override {}
};

// One way of a serial line: bytes leave at the line's rate and arrive `latencyUs` later.
struct Line {
    Line(double bytesPerSecond, std::int64_t latency) : usPerByte(1e6 / bytesPerSecond), latencyUs(latency) {}
    double usPerByte;
    std::int64_t latencyUs;
    std::deque<std::pair<std::int64_t, char>> inFlight;  // arrival time, byte
    double freeAt = 0;                                   // when the line can take the next byte
    void put(const std::string& bytes, std::int64_t now) {
        for (char c : bytes) {
            freeAt = std::max(freeAt, static_cast<double>(now)) + usPerByte;
            inFlight.emplace_back(static_cast<std::int64_t>(freeAt) + latencyUs, c);
        }
    }
    std::string arrived(std::int64_t now) {
        std::string out;
        while (!inFlight.empty() && inFlight.front().first <= now) {
            out += inFlight.front().second;
            inFlight.pop_front();
        }
        return out;
    }
    bool busy(std::int64_t now) const { return freeAt > static_cast<double>(now) + 20000; }  // more than 20 ms queued
};

void serialLine(transfer::Protocol protocol, std::size_t size) {
    const std::string data = randomBytes(size);
    auto sender = transfer::makeSender(protocol, {{"f.bin", data, 0}});
    CountingSink sink;
    auto receiver = transfer::makeReceiver(protocol, sink);
    Line toReceiver(11520, 1000), toSender(11520, 1000);
    std::int64_t now = 0;  // microseconds
    std::string a, b;
    receiver->start(now / 1000, b);
    sender->start(now / 1000, a);
    std::int64_t doneAt = -1;
    while (!(sender->status().over() && receiver->status().over()) && now < 3600LL * 1000000) {
        toReceiver.put(a, now);
        toSender.put(b, now);
        a.clear(), b.clear();
        now += 100;
        const std::string atReceiver = toReceiver.arrived(now), atSender = toSender.arrived(now);
        if (!atReceiver.empty()) receiver->received(atReceiver, now / 1000, b);
        if (!atSender.empty()) sender->received(atSender, now / 1000, a);
        sender->tick(now / 1000, a);
        receiver->tick(now / 1000, b);
        if (!toReceiver.busy(now)) sender->more(1024, a);
        if (doneAt < 0 && sink.bytes >= size) doneAt = now;
    }
    const bool whole = receiver->status().state == transfer::Status::Done && sink.bytes == size;
    const double seconds = static_cast<double>(now) / 1e6;
    std::printf("%-9s 115200 baud, %zu KB: %6.1f s, %5.1f %% of the line's rate%s\n", transfer::protocolName(protocol),
                size / 1024, seconds, 100.0 * static_cast<double>(size) / seconds / 11520.0,
                whole ? "" : "  (NOT WHOLE)");
}

// A connected pair of loopback TCP sockets.
bool socketPair(int& a, int& b) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    a = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return b >= 0;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One side over a socket: what it says written out, what comes fed in, until it ends.
void run(transfer::Side& side, int socket) {
    std::string out;
    side.start(nowMs(), out);
    char buffer[1 << 16];
    while (!side.status().over()) {
        if (out.size() < (1 << 20)) side.more(256 * 1024, out);
        pollfd p{socket, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, 1);
        if (p.revents & POLLOUT) {
            const ssize_t n = ::send(socket, out.data(), out.size(), MSG_DONTWAIT);
            if (n > 0) out.erase(0, static_cast<std::size_t>(n));
        }
        if (p.revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) break;
            if (n > 0) side.received(std::string_view(buffer, static_cast<std::size_t>(n)), nowMs(), out);
        }
        side.tick(nowMs(), out);
    }
    if (!out.empty()) ::send(socket, out.data(), out.size(), 0);
}

void overTcp(std::size_t megabytes) {
    const std::string data = randomBytes(megabytes << 20);
    int a = -1, b = -1;
    if (!socketPair(a, b)) {
        std::printf("zmodem over TCP: no loopback connection\n");
        return;
    }
    // The physical limit: the same bytes copied plainly.
    auto start = std::chrono::steady_clock::now();
    std::thread reader([b, &data] {
        char buffer[1 << 16];
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::recv(b, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    });
    ::send(a, data.data(), data.size(), 0);
    reader.join();
    const double plain = static_cast<double>(data.size()) / 1e6 /
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    transfer::zmodem::Sender sender({{"f.bin", data, 0}});
    CountingSink sink;
    transfer::zmodem::Receiver receiver(sink);
    start = std::chrono::steady_clock::now();
    std::thread far([&] { run(receiver, b); });
    run(sender, a);
    far.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = static_cast<double>(sink.bytes) / 1e6 / seconds;
    std::printf("zmodem    loopback TCP, %zu MB: %7.1f MB/s (a plain copy: %.0f MB/s, %.2f of it)%s\n", megabytes, rate,
                plain, rate / plain, sink.bytes == data.size() ? "" : "  (NOT WHOLE)");
    ::close(a);
    ::close(b);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 64;
    for (auto protocol : {transfer::Protocol::Xmodem, transfer::Protocol::Xmodem1k, transfer::Protocol::Ymodem,
                          transfer::Protocol::Zmodem})
        serialLine(protocol, 256 * 1024);
    overTcp(megabytes);
    return 0;
}
