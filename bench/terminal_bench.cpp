// Figures for the terminal, printed, never pass/fail:
//  - a stream of text lines from the simulator over TCP into the real terminal window
//    (offscreen): MB/s into the window, whether its history holds exactly what was sent,
//    the longest pause of the window's event loop meanwhile, and the same stream read by
//    a plain socket into nothing for the ratio;
//  - CPU use of an open terminal with no traffic (TCP and serial), and after the serial
//    device side has vanished.
// Run inside a network namespace of its own: bench/run.sh.
//  - with `load`: a sustained stream over TCP (60 s at 1 MB/s unless told otherwise) and a
//    serial stream as fast as a pseudo-terminal takes it, its history checked byte for byte
//    and the view showing its end, with the memory in use before, with the history full,
//    and after clearing it.
// Usage: terminal_bench DEVSIM [MEGABYTES] [IDLE_SECONDS]
//        terminal_bench DEVSIM load [SECONDS] [BYTES_PER_SECOND]
#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "framework/application.h"
#include "framework/testing.h"
#include "platform/utf.h"
#include "posix/link_fixtures.h"
#include "terminal_driver.h"
#include "ui/main_dialog.h"
#include "ui/terminal/terminal_dialog.h"

extern char** environ;

namespace {

using framework::CDialog;
namespace drive = framework::testing;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The last line of a stream as the view's last row shows it.
std::u16string lastRow(const std::string& text) {
    std::string line = text.substr(0, text.find_last_not_of("\r\n") + 1);
    line = line.substr(line.find_last_of("\r\n") + 1);
    return platform::utf8ToUtf16(line);
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // until it listens
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the simulator streams: its lines, cut to `bytes` (a space for each line break in a
// stream without them).
std::string expectedStream(std::size_t bytes, bool lineBreaks = true) {
    std::string s;
    char line[65];
    for (std::size_t k = 0; s.size() < bytes; ++k) {
        std::snprintf(line, sizeof line, "%08zu the quick brown fox jumps over the lazy dog 0123456789\n", k);
        if (!lineBreaks) line[63] = ' ';
        s += line;
    }
    s.resize(bytes);
    return s;
}

double plainSocketRate(std::size_t bytes) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(5000);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto t = Clock::now();
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 0;
    std::size_t got = 0;
    char buf[2048];
    while (got < bytes) {
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(s);
    return got / 1e6 / secondsSince(t);
}

struct StreamFigures {
    double seconds = 0;
    long long longestPauseMs = 0;
    bool exact = false;
};

// Whether the window's history is `want`, compared block by block (no copy of it is made,
// so that the memory measured is the window's).
bool historyIs(const terminalDialog& window, const std::string& want) {
    const auto& h = window.receivedHistory();
    if (h.size() != want.size()) return false;
    bool same = true;
    std::size_t at = 0;
    h.forEachSpan(0, h.size(), [&](const std::uint8_t* p, std::size_t n) {
        same = same && std::memcmp(p, want.data() + at, n) == 0;
        at += n;
    });
    return same;
}

// Streams what the simulator sends in `mode` over TCP into a terminal window, watching the
// window's event loop every 5 ms until the window's history holds all of `expected` (two
// minutes at most), and checks the history byte for byte.
StreamFigures streamIntoWindow(const std::string& devsim, const std::string& mode, const std::string& expected) {
    const pid_t sim = spawn({devsim, "--udp-port", "5098", "--tcp", mode});
    StreamFigures f;
    bench::withTerminal(res::IDC_CONNECT_TCP, [&](CDialog& terminal) {
        auto& window = static_cast<terminalDialog&>(terminal);
        const auto start = Clock::now();
        auto tick = std::make_shared<Clock::time_point>(start);
        auto watch = std::make_shared<drive::Watch>();
        *watch = drive::every(5, [=, &f, &expected, &window] {
            const auto now = Clock::now();
            f.longestPauseMs = std::max<long long>(
                f.longestPauseMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - *tick).count());
            *tick = now;
            if (window.receivedHistory().size() < expected.size() && secondsSince(start) < 120) return;
            f.seconds = secondsSince(start);
            f.exact = historyIs(window, expected);
            watch->cancel();
            drive::clickLater(window, res::IDC_DISCONNECT);
        });
    });
    stop(sim);
    return f;
}

long rssKb() { return static_cast<long>(bench::residentBytes() / 1024); }

// A sustained stream: over TCP for `seconds` at `rate` bytes per second, then through a
// serial port as fast as the port takes it; the box is checked byte for byte.
int loadRun(const std::string& devsim, int seconds, double rate) {
    const std::size_t bytes = static_cast<std::size_t>(seconds * rate);
    pid_t sim = spawn({devsim, "--udp-port", "5098", "--tcp",
                       "stream:" + std::to_string(bytes) + ":" + std::to_string(static_cast<long>(rate))});
    // What is expected is made first, and memory is measured from the window connected and
    // shown: the figures are the window's, not the benchmark's.
    const std::string want = expectedStream(bytes);
    const std::u16string tail = lastRow(want);
    const long before = rssKb();
    long fresh = 0, filled = 0, cleared = 0;
    std::uint64_t atFresh = 0;  // bytes the window had when first measured
    bool exact = false;
    double elapsed = 0;
    bench::withTerminal(res::IDC_CONNECT_TCP, [&](CDialog& terminal) {
        auto& window = static_cast<terminalDialog&>(terminal);
        const auto start = Clock::now();
        auto watch = std::make_shared<drive::Watch>();
        *watch = drive::every(50, [=, &window, &want, &tail, &fresh, &atFresh, &filled, &cleared, &exact, &elapsed] {
            if (fresh == 0) {
                fresh = rssKb();
                atFresh = window.receivedHistory().size();
            }
            if (window.receivedHistory().size() < want.size()) return;
            // The view shows the end of the history a little after the window has it.
            const std::u16string shown = window.textInSight();
            if (!shown.ends_with(tail)) return;
            watch->cancel();
            elapsed = secondsSince(start);
            filled = rssKb();
            exact = historyIs(window, want);
            std::printf("the window from shown to full: %.1f MB more for %.1f MB received = %.2f bytes per byte\n",
                        (filled - fresh) / 1024.0, (want.size() - atFresh) / 1e6,
                        (filled - fresh) * 1024.0 / static_cast<double>(want.size() - atFresh));
            drive::click(window, res::IDC_CLEAR_RECEIVED);  // clear the receive box
            QTimer::singleShot(500, [&window, &cleared] {
                cleared = rssKb();
                drive::clickLater(window, res::IDC_DISCONNECT);
            });
        });
    });
    stop(sim);
    std::printf(
        "sustained TCP stream: %.1f MB in %.1f s (%.2f MB/s offered), history exact: %s; "
        "memory %ld MB before, %ld MB with the window shown, %ld MB with the history full, %ld MB after clearing it\n",
        bytes / 1e6, elapsed, rate / 1e6, exact ? "yes" : "NO", before / 1024, fresh / 1024, filled / 1024,
        cleared / 1024);

    // The serial side: a pseudo-terminal device writing lines as fast as the port takes them.
    testing_support::PtyDevice device;
    CVXNL48Dlg::serialPortNames = [&] { return std::vector<std::string>{device.portName()}; };
    CVXNL48Dlg::serialDeviceDir = "/dev/pts";
    const std::size_t serialBytes = 4'000'000;
    const std::string stream = expectedStream(serialBytes);
    std::thread writer;
    bool serialExact = false;
    double serialSeconds = 0;
    const std::u16string serialTail = lastRow(stream);
    bench::withTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& terminal) {
        auto& window = static_cast<terminalDialog&>(terminal);
        const auto start = Clock::now();
        writer = std::thread([&] {
            for (std::size_t at = 0; at < stream.size();) {
                const ssize_t n =
                    ::write(device.master(), stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
                if (n > 0)
                    at += static_cast<std::size_t>(n);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto watch = std::make_shared<drive::Watch>();
        *watch = drive::every(50, [=, &window, &stream, &serialTail, &serialExact, &serialSeconds] {
            if (window.receivedHistory().size() < stream.size() && secondsSince(start) < 120) return;
            const std::u16string shown = window.textInSight();
            if (!shown.ends_with(serialTail) && secondsSince(start) < 120) return;
            watch->cancel();
            serialSeconds = secondsSince(start);
            serialExact = historyIs(window, stream);
            drive::clickLater(window, res::IDC_DISCONNECT);
        });
    });
    writer.join();
    std::printf("serial stream from a pseudo-terminal: %.1f MB in %.1f s = %.2f MB/s, history exact: %s\n",
                serialBytes / 1e6, serialSeconds, serialBytes / 1e6 / serialSeconds, serialExact ? "yes" : "NO");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    framework::UiApplication application(argc, argv, "vxnl48");
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_bench DEVSIM [MEGABYTES] [IDLE_SECONDS]\n");
        return 2;
    }
    const std::string devsim = argv[1];
    if (argc > 2 && std::string(argv[2]) == "load")
        return loadRun(devsim, argc > 3 ? std::atoi(argv[3]) : 60, argc > 4 ? std::atof(argv[4]) : 1e6);
    const std::size_t bytes = static_cast<std::size_t>((argc > 2 ? std::atof(argv[2]) : 20) * 1e6);
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 10;

    // The stream into the window, and the same stream into a plain socket.
    const StreamFigures stream = streamIntoWindow(devsim, "stream:" + std::to_string(bytes), expectedStream(bytes));
    const double windowRate = bytes / 1e6 / stream.seconds;
    pid_t sim = spawn({devsim, "--udp-port", "5098", "--tcp", "stream:" + std::to_string(bytes)});
    const double socketRate = plainSocketRate(bytes);
    stop(sim);
    std::printf(
        "stream of %.1f MB over TCP into the terminal window: %.1f MB/s, the history holds exactly "
        "what was sent: %s, longest event-loop pause: %lld ms\n",
        bytes / 1e6, windowRate, stream.exact ? "yes" : "NO", static_cast<long long>(stream.longestPauseMs));
    std::printf("the same stream read by a plain socket into nothing: %.1f MB/s (window/socket: %.2f)\n", socketRate,
                socketRate > 0 ? windowRate / socketRate : 0.0);

    // A paced stream with and without line breaks: how long the window's event loop pauses.
    for (const bool lineBreaks : {true, false}) {
        const std::size_t pacedBytes = 3'000'000;
        const StreamFigures paced = streamIntoWindow(
            devsim, "stream:" + std::to_string(pacedBytes) + ":1000000" + (lineBreaks ? "" : ":unbroken"),
            expectedStream(pacedBytes, lineBreaks));
        std::printf("%.1f MB at 1 MB/s %s: shown in %.1f s, exact: %s, longest event-loop pause: %lld ms\n",
                    pacedBytes / 1e6, lineBreaks ? "in 64-byte lines" : "without a line break", paced.seconds,
                    paced.exact ? "yes" : "NO", static_cast<long long>(paced.longestPauseMs));
    }

    // An idle terminal over TCP.
    sim = spawn({devsim, "--udp-port", "5098", "--tcp", "echo"});
    bench::withTerminal(res::IDC_CONNECT_TCP, [&](CDialog& terminal) {
        QTimer::singleShot(200, [=, &terminal] {
            const double before = cpuSeconds();
            QTimer::singleShot(idleSeconds * 1000, [=, &terminal] {
                std::printf("idle terminal over TCP, %d s: %.2f%% of one core\n", idleSeconds,
                            100 * (cpuSeconds() - before) / idleSeconds);
                drive::clickLater(terminal, res::IDC_DISCONNECT);
            });
        });
    });
    stop(sim);

    // An idle terminal on a serial port, then with its device side gone.
    testing_support::PtyDevice device;
    CVXNL48Dlg::serialPortNames = [&] { return std::vector<std::string>{device.portName()}; };
    CVXNL48Dlg::serialDeviceDir = "/dev/pts";
    bench::withTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& terminal) {
        QTimer::singleShot(200, [=, &device, &terminal] {
            const double before = cpuSeconds();
            QTimer::singleShot(idleSeconds * 1000, [=, &device, &terminal] {
                std::printf("idle terminal on a serial port, %d s: %.2f%% of one core\n", idleSeconds,
                            100 * (cpuSeconds() - before) / idleSeconds);
                device.vanish();
                const double gone = cpuSeconds();
                QTimer::singleShot(idleSeconds * 1000, [=, &terminal] {
                    std::printf(
                        "serial terminal after its device side vanished, %d s: %.2f%% of one "
                        "core\n",
                        idleSeconds, 100 * (cpuSeconds() - gone) / idleSeconds);
                    drive::clickLater(terminal, res::IDC_DISCONNECT);
                });
            });
        });
    });
    return 0;
}
