// The bridges that serve a link to other programs (Linux): their rate and the latency they
// add, and the window's longest pause while one carries a stream.
//   - "pty": a program on the pseudo-terminal of a TCP link to an echoing device on
//     loopback: the rate both ways with every byte value, and the round trip of one byte
//     through the bridge against the same round trip straight to the device;
//   - "rfc2217": a client of the RFC 2217 server of a serial link whose port is a
//     pseudo-terminal with an echoing device behind it: the same figures;
//   - "window": a TCP window whose link is served as a pseudo-terminal while the device
//     streams 10 MB/s for 5 s and a program reads it all: the window's longest pause, and
//     whether the program and the history got every byte.
// Run inside a network namespace (bench/run.sh bridges).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/terminal_driver.h"
#include "framework/application.h"
#include "link/bridge.h"
#include "link/open_link.h"
#include "platform/stream_wait.h"
#include "posix/link_fixtures.h"
#include "ui/terminal/sharing.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::LoopbackPeer;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The owner of a link with no window: takes each chunk and drops it.
struct Drain final : links::LinkWindow {
    links::Link* link = nullptr;
    void postReceived() override {
        std::string chunk;
        while (link && link->take(chunk)) chunk.clear();
    }
    void postSendFailed() override {}
    void postLinkLost(links::LinkLoss) override {}
};

// Writes `data` to `fd` while reading as much back; the seconds it took, and whether
// every byte came back as it went.
std::pair<double, bool> exchangeThrough(int fd, const std::string& data) {
    std::string back;
    back.reserve(data.size());
    std::size_t sent = 0;
    const auto start = Clock::now();
    while (back.size() < data.size() && msSince(start) < 60000) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < data.size() ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if ((p.revents & POLLOUT) && sent < data.size()) {
            const ssize_t n = ::write(fd, data.data() + sent, std::min<std::size_t>(65536, data.size() - sent));
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        if (p.revents & POLLIN) {
            char buf[65536];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) back.append(buf, static_cast<std::size_t>(n));
        }
    }
    return {msSince(start) / 1000, back == data};
}

// The mean round trip of one byte, in microseconds.
double roundTripUs(int fd, int times) {
    char c = 'x', r;
    const auto start = Clock::now();
    for (int i = 0; i < times; ++i) {
        if (::write(fd, &c, 1) != 1) return -1;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0 || ::read(fd, &r, 1) != 1) return -1;
    }
    return msSince(start) * 1000 / times;
}

std::string everyByte(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

int openRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// An echoing device on a loopback port: sends back each read at once.
struct EchoDevice {
    explicit EchoDevice(std::uint16_t port = links::kTcpPort) {
        platform::tcpListen("127.0.0.1", port, listener);
        thread = std::thread([this] {
            std::vector<platform::Waited> items;
            platform::SocketHandle conn = platform::kNoSocket;
            while (!stop) {
                items = {{conn == platform::kNoSocket ? listener : conn, platform::kReadable}};
                platform::waitAny(items, waker, 50);
                if (!(items[0].got & (platform::kReadable | platform::kHungUp))) continue;
                if (conn == platform::kNoSocket) {
                    conn = platform::tcpAccept(listener);
                    continue;
                }
                std::uint8_t buf[65536];
                const long n = platform::tcpReceiveSome(conn, buf, sizeof buf);
                if (n == 0 || n == platform::kStreamFailed) break;
                if (n > 0) platform::tcpSendAll(conn, reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
            }
            platform::tcpClose(conn);
        });
    }
    ~EchoDevice() {
        stop = true;
        waker.wake();
        thread.join();
        platform::tcpClose(listener);
    }
    platform::SocketHandle listener = platform::kNoSocket;
    platform::Waker waker;
    std::thread thread;
    std::atomic<bool> stop{false};
};

// One byte's round trip to an echo on loopback straight over TCP: what the bridge adds to.
double directRoundTripUs() {
    EchoDevice echo(5001);
    platform::SocketHandle s = platform::kNoSocket;
    platform::tcpConnect({127, 0, 0, 1}, 5001, 3000, s);
    const double us = roundTripUs(static_cast<int>(s), 2000);
    platform::tcpClose(s);
    return us;
}

int ptyBench(std::size_t bytes) {
    const double direct = directRoundTripUs();
    EchoDevice device;
    Drain drain;
    auto [link, opened] =
        links::openLink(links::TcpAddress{u"127.0.0.1"}, drain, [&](links::Link& l) { drain.link = &l; });
    if (!opened.ok()) return std::puts("no connection"), 1;
    auto bridge = std::make_shared<links::Bridge>(nullptr);
    const std::string folder = "/tmp/vxnl48-bridge-bench";
    ::mkdir(folder.c_str(), 0700);
    if (bridge->start({.kind = links::Bridge::Kind::PseudoTerminal, .folder = folder, .name = "ttyVX-bench"}) != 0)
        return std::puts("no pseudo-terminal"), 1;
    link->setTap(bridge);
    bridge->attach(link.get());
    const int fd = openRaw(bridge->name());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double bridged = roundTripUs(fd, 2000);
    const auto [seconds, exact] = exchangeThrough(fd, everyByte(bytes));
    ::close(fd);
    bridge->close();
    link->setTap(nullptr);
    link->close();
    std::printf("pseudo-terminal <-> TCP link: %.1f MB each way in %.2f s, %.1f MB/s each way, exact: %s\n",
                bytes / 1e6, seconds, bytes / 1e6 / seconds, exact ? "yes" : "NO");
    std::printf(
        "  one byte's round trip: %.0f us through the bridge and the device, %.0f us straight over TCP: "
        "%.0f us added\n",
        bridged, direct, bridged - direct);
    ::rmdir(folder.c_str());
    return exact ? 0 : 1;
}

int rfc2217Bench(std::size_t bytes) {
    const double direct = directRoundTripUs();
    int master = -1, side = -1;
    char name[64];
    ::openpty(&master, &side, name, nullptr, nullptr);
    termios t{};
    ::tcgetattr(side, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(side, TCSANOW, &t);
    ::close(side);
    std::atomic<bool> stop{false};
    std::thread device([&] {  // echoes on the port's far side
        char buf[65536];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master, buf, sizeof buf);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(master, buf + done, static_cast<std::size_t>(n - done));
                if (w > 0) done += w;
            }
        }
    });
    const std::string path = name;
    Drain drain;
    auto [link, opened] = links::openLink(links::SerialPortLine{path.substr(9), "/dev/pts", {}}, drain,
                                          [&](links::Link& l) { drain.link = &l; });
    if (!opened.ok()) return stop = true, device.join(), std::puts("no port"), 1;
    auto bridge = std::make_shared<links::Bridge>(nullptr);
    bridge->start({.kind = links::Bridge::Kind::ComPort, .port = 0});
    link->setTap(bridge);
    bridge->attach(link.get());
    platform::SocketHandle s = platform::kNoSocket;
    const std::string bridgeName = bridge->name();
    platform::tcpConnect({127, 0, 0, 1}, static_cast<std::uint16_t>(std::stoi(bridgeName.substr(10))), 3000, s);
    const int fd = static_cast<int>(s);
    const char will[] = "\xff\xfb\x2c";
    [[maybe_unused]] auto w = ::write(fd, will, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char junk[4096];
    while (::recv(fd, junk, sizeof junk, MSG_DONTWAIT) > 0) {
    }
    const double bridged = roundTripUs(fd, 2000);
    // Every byte value but IAC, which telnet doubles both ways (tested elsewhere).
    std::string data = everyByte(bytes);
    for (char& c : data)
        if (static_cast<unsigned char>(c) == 0xFF) c = 0x7F;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto [seconds, exact] = exchangeThrough(fd, data);
    platform::tcpClose(s);
    bridge->close();
    link->setTap(nullptr);
    link->close();
    stop = true;
    device.join();
    ::close(master);
    std::printf(
        "RFC 2217 server <-> serial link (a pseudo-terminal): %.1f MB each way in %.2f s, %.1f MB/s each way, "
        "exact: %s\n",
        bytes / 1e6, seconds, bytes / 1e6 / seconds, exact ? "yes" : "NO");
    std::printf(
        "  one byte's round trip: %.0f us through the bridge and the port, %.0f us straight over TCP: "
        "%.0f us added\n",
        bridged, direct, bridged - direct);
    return exact ? 0 : 1;
}

// A TCP window whose link a program reads through the pseudo-terminal while the device
// streams 10 MB/s.
int windowBench(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtime = "/tmp/vxnl48-bridge-bench-run";
    ::mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    framework::UiApplication application(argc, argv, "vxnl48");
    constexpr std::size_t kRate = 10'000'000, kSeconds = 5, kBytes = kRate * kSeconds;
    LoopbackPeer peer(links::kTcpPort);
    std::atomic<bool> go{false};
    std::thread sender([&] {
        if (!peer.accept()) return;
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string piece = everyByte(100'000);  // 10 ms of the stream
        const auto start = Clock::now();
        for (std::size_t sent = 0; sent < kBytes; sent += piece.size()) {
            peer.send(piece);
            std::this_thread::sleep_until(start + std::chrono::microseconds(sent * 1'000'000 / kRate));
        }
    });
    std::atomic<std::size_t> programGot{0};
    std::atomic<bool> programEnd{false};
    std::thread program;
    double longestMs = 0;
    int over16 = 0;
    bool historyWhole = false;
    bench::withTerminal(res::IDC_CONNECT_TCP, [&](framework::CDialog& t) {
        auto& window = static_cast<terminalDialog&>(t);
        window.command(terminalDialog::ID_SHARE_AS_PORT);
        const std::string name = window.sharing().name();
        program = std::thread([&, name] {
            const int fd = openRaw(name);
            char buf[65536];
            while (!programEnd) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    const ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n > 0) programGot += static_cast<std::size_t>(n);
                }
            }
            ::close(fd);
        });
        auto last = std::make_shared<Clock::time_point>(Clock::now());
        auto meter = std::make_shared<bench::drive::Watch>();
        bench::drive::when(
            [] { return true; },
            [&go, last] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the program has opened it
                go = true;
                *last = Clock::now();
            });
        *meter = bench::drive::every(5, [&, last] {
            const double gap = msSince(*last);
            if (go && gap > longestMs) longestMs = gap;
            over16 += go && gap > 16;
            *last = Clock::now();
        });
        bench::drive::when([&] { return window.receivedHistory().size() >= kBytes && programGot >= kBytes; },
                           [&, meter] {
                               meter->cancel();
                               historyWhole = window.receivedHistory().size() == kBytes;
                               bench::drive::click(window, res::IDC_DISCONNECT);
                           });
    });
    programEnd = true;
    if (program.joinable()) program.join();
    sender.join();
    std::filesystem::remove_all(runtime);
    std::printf(
        "a TCP window served as a pseudo-terminal, the device at 10 MB/s for 5 s, a program reading it:\n"
        "  the program got %zu of %zu bytes; the history holds them all: %s\n"
        "  event loop, ticks every 5 ms: longest pause %.1f ms, %d pauses over 16 ms\n",
        programGot.load(), kBytes, historyWhole ? "yes" : "NO", longestMs, over16);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "pty";
    const auto bytes = static_cast<std::size_t>((argc > 2 ? std::atof(argv[2]) : 20) * 1e6);
    if (kind == "pty") return ptyBench(bytes);
    if (kind == "rfc2217") return rfc2217Bench(bytes);
    if (kind == "window") return windowBench(argc, argv);
    std::fprintf(stderr, "usage: bridge_bench pty|rfc2217|window [MEGABYTES]\n");
    return 2;
}
