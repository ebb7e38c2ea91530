// Figures of the receive side, printed, never pass/fail, on Linux (Qt, offscreen) and on
// Windows (Win32, under Wine): a peer in this process streams over TCP on loopback into
// the real terminal window.
//   - the rate into the window for a stream of one kind (64-byte lines, text without line
//     breaks, random binary) sent as fast as the window takes it, or the longest pause of
//     the window's event loop at 1 MB/s;
//   - the longest event-loop pause meanwhile, and whether the history holds exactly what
//     was sent (by hash);
//   - resident memory growth per received byte;
//   - after the stream: the time of a one-character send, of switching the view to hex and
//     back, of a save of the whole history (and whether the file equals the stream), and
//     of a clear.
//   - after the stream: the view's moves (the first row, the middle as a drag of the scroll
//     bar ends there, the end), each with the rows then in sight; a find through the find
//     bar (the match, then the count), and the search itself backwards over the history;
//   - "link": what the TCP link alone takes (its socket and receive thread, no window),
//     beside which the window's rate reads.
// Each kind runs in a process of its own, so that memory freed by one does not hide the
// next one's growth. Run inside a network namespace of its own: bench/run.sh receive.
//   - "three": three windows at once, each streaming a third of the bytes, while the main
//     window searches again: the rate together, the longest pause, the pause during the
//     search.
//   - "attacks": the loads that hurt the window most (receive_attacks.h), each with its
//     longest pause.
// Usage: receive_bench lines|unbroken|binary|colour|screen|paced|link|three|attacks [MEGABYTES]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/application.h"
#include "framework/testing.h"
#include "history/history_find.h"
#include "link/tcp_link.h"
#include "link_fixtures.h"
#include "platform/tcp_socket.h"
#include "platform/utf.h"
#include "ui/main_dialog.h"
#include "terminal_driver.h"
#include "ui/terminal/terminal_dialog.h"
#include "receive_attacks.h"

namespace {

using framework::CDialog;
namespace drive = framework::testing;
using testing_support::LoopbackPeer;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
constexpr const char* kSystem = "Windows (Win32 under Wine)";
#else
constexpr const char* kSystem = "Linux (Qt)";
#endif

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The stream: `size` bytes of one kind, made piece by piece, the same every time.
// The stream a kind names, made piece by piece far faster than any reader takes it (the
// window's figures must not be the generator's): 64-byte numbered lines, the same lines
// without their breaks, random bytes, a colour log (numbered lines of about 150 bytes,
// seven colours and attributes on each, as a device logs in colour), or a full-screen
// program redrawing (the colour log's lines, each erased to its end, back to the screen's
// top every 24 lines, as top redraws).
class Stream {
  public:
    Stream(const std::string& kind, std::size_t size)
        : binary_(kind == "binary"),
          unbroken_(kind == "unbroken"),
          colour_(kind == "colour" || kind == "screen"),
          redraw_(kind == "screen"),
          size_(size) {}
    std::size_t size() const { return size_; }
    // The next piece (at most `most` bytes); empty at the end.
    std::string next(std::size_t most) {
        const std::size_t n = std::min(most, size_ - made_);
        std::string out(n, '\0');
        char* p = out.data();
        if (binary_) {
            // Eight bytes of each step of the generator, so that it makes them at memory speed
            // (the stream is the same for every size of piece that is a multiple of eight).
            for (std::size_t i = 0; i < n; i += 8) {
                state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
                std::memcpy(p + i, &state_, std::min<std::size_t>(8, n - i));
            }
        } else {
            for (std::size_t i = 0; i < n;) {
                if (at_ == lineSize_) nextLine();
                const std::size_t k = std::min(lineSize_ - at_, n - i);
                std::memcpy(p + i, line_ + at_, k);
                i += k, at_ += k;
            }
        }
        made_ += n;
        return out;
    }

  private:
    void nextLine() {
        at_ = 0;
        // The line's number counts up in place, digit by digit, until it needs a digit more.
        const std::size_t digits = colour_ ? 4 : 0;  // where the number starts
        if (lines_++ > 0 && !redraw_)
            for (std::size_t i = digits + 8; i-- > digits;) {
                if (line_[i] != '9') {
                    ++line_[i];
                    return;
                }
                line_[i] = '0';
            }
        lineSize_ = static_cast<std::size_t>(
            colour_
                ? std::snprintf(line_, sizeof line_,
                                "%s\x1b[2m%08zu\x1b[0m \x1b[32mINFO\x1b[0m the \x1b[1mquick\x1b[0m brown "
                                "\x1b[38;5;208mfox\x1b[0m jumps \x1b[48;2;0;0;80mover\x1b[0m the \x1b[4mlazy\x1b[24m "
                                "\x1b[31;1mdog\x1b[m 0123456789%s\r\n",
                                redraw_ && (lines_ - 1) % 24 == 0 ? "\x1b[H" : "", lines_ - 1, redraw_ ? "\x1b[K" : "")
                : std::snprintf(line_, sizeof line_, "%08zu the quick brown fox jumps over the lazy dog 0123456789\n",
                                lines_ - 1));
        if (unbroken_) line_[lineSize_ - 1] = ' ';
    }
    bool binary_, unbroken_, colour_, redraw_;
    std::size_t size_;
    std::size_t made_ = 0, lines_ = 0;
    char line_[200] = {};
    std::size_t lineSize_ = 0, at_ = 0;
    std::uint64_t state_ = 88172645463325252ULL;
};

// FNV-1a, 64 bits.
struct Hash {
    std::uint64_t value = 14695981039346656037ULL;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ULL;
    }
};

std::uint64_t hashOfStream(const std::string& kind, std::size_t size) {
    Stream s(kind, size);
    Hash h;
    for (std::string piece; !(piece = s.next(1 << 20)).empty();) h.add(piece.data(), piece.size());
    return h.value;
}

std::uint64_t hashOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string buffer(1 << 20, '\0');
    Hash h;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        h.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    return h.value;
}

// The longest gap between ticks of the window's event loop, every 5 ms.
struct PauseMeter {
    Clock::time_point first = Clock::now(), last = first;
    double longestMs = 0, longestAtS = 0;
    int over16 = 0;
    void tick() {
        const double gap = msSince(last);
        if (gap > longestMs) longestMs = gap, longestAtS = msSince(first) / 1000;
        over16 += gap > 16;
        last = Clock::now();
    }
};

}  // namespace

// The link alone: a TCP link takes the stream, its owner takes each chunk as the window
// would; no window, no history.
class LinkOwner : public links::LinkWindow {
  public:
    void postReceived() override {
        std::lock_guard lock(mutex_);
        waiting_ = true;
        changed_.notify_one();
    }
    void postSendFailed() override {}
    void postLinkLost(links::LinkLoss) override {
        std::lock_guard lock(mutex_);
        ended_ = waiting_ = true;
        changed_.notify_one();
    }
    // Takes what arrives until `bytes` or the end; the bytes taken.
    std::size_t takeAll(links::Link& link, std::size_t bytes) {
        std::size_t got = 0;
        std::string chunk;
        while (got < bytes) {
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_; })) break;
                waiting_ = false;
            }
            while (link.take(chunk)) {  // take adds to what it is given
                got += chunk.size();
                chunk.clear();
            }
            if (ended_ && !link.take(chunk)) break;
        }
        return got;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false, ended_ = false;
};

// Sends the stream of `kind` to the peer, in pieces of 1 MiB, or at 1 MB/s when `paced`;
// `started`, when given, learns when the sending began.
void sendStream(LoopbackPeer& peer, const std::string& kind, std::size_t bytes, bool paced,
                Clock::time_point* started = nullptr) {
    Stream stream(kind, bytes);
    const auto start = Clock::now();
    if (started) *started = start;
    std::size_t sent = 0;
    for (std::string piece; !(piece = stream.next(paced ? 10'000 : 1 << 20)).empty();) {
        if (!peer.send(piece)) break;
        sent += piece.size();
        if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(sent));
    }
}

// How fast a plain reader (a socket read into one buffer, nothing else) takes the stream
// from the same sender: what this machine's loopback and the sender allow, the bound of
// every figure here.
double plainReaderRate(const std::string& kind, std::size_t bytes, bool paced) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread sender([&] {
        if (peer.accept()) sendStream(peer, kind, bytes, paced);
    });
    platform::SocketHandle socket = platform::kNoSocket;
    double rate = 0;
    if (platform::tcpConnect({127, 0, 0, 1}, links::kTcpPort, 3000, socket) == platform::kTcpConnected) {
        std::vector<std::uint8_t> buffer(1 << 16);
        const auto started = Clock::now();
        std::size_t got = 0;
        for (long n; got < bytes && (n = platform::tcpReceive(socket, buffer.data(), buffer.size())) > 0;)
            got += static_cast<std::size_t>(n);
        rate = got / 1e6 / (msSince(started) / 1000);
        platform::tcpClose(socket);
    }
    sender.join();
    return rate;
}

int linkAlone(std::size_t bytes) {
    LoopbackPeer peer(links::kTcpPort);
    std::thread sender([&] {
        if (!peer.accept()) return;
        Stream stream("lines", bytes);
        for (std::string piece; !(piece = stream.next(1 << 20)).empty();)
            if (!peer.send(piece)) break;
    });
    LinkOwner owner;
    links::TcpLink link(owner);
    if (!link.openTcpLink(u"127.0.0.1").ok()) {
        sender.join();
        std::printf("the link could not connect\n");
        return 1;
    }
    const auto started = Clock::now();
    const std::size_t got = owner.takeAll(link, bytes);
    const double seconds = msSince(started) / 1000;
    link.close();
    sender.join();
    std::printf("%s, %.0f MB of 64-byte lines through the TCP link alone (no window): %.1f MB/s%s\n", kSystem,
                bytes / 1e6, got / 1e6 / seconds, got == bytes ? "" : " (short)");
    return 0;
}

// Three windows at once: three devices on loopback (127.0.0.1, .2, .3), each in its own
// terminal window, stream a third of the bytes each; halfway, the main window searches
// again (its prompt confirmed, its progress dialog shown for the search's two seconds).
int threeWindows(std::size_t bytes) {
    const std::size_t each = bytes / 3;
    testing_support::ScriptedNetwork net;
    net.table = {{{127, 0, 0, 1}, true, "lo"}};
    net.realSleepMs = 100;  // the search's polls take their time, as on a network
    const auto answer = [&net] {
        net.datagrams[{127, 0, 0, 1}] = {testing_support::reply({127, 0, 0, 1}, 1),
                                         testing_support::reply({127, 0, 0, 2}, 2),
                                         testing_support::reply({127, 0, 0, 3}, 3)};
    };
    answer();
    CVXNL48Dlg::searchNetwork = &net;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    for (int k = 1; k <= 3; ++k) peers.push_back(std::make_unique<LoopbackPeer>(links::kTcpPort, 0, k));
    std::atomic<bool> go{false};
    Clock::time_point started;
    std::vector<std::thread> senders;
    for (auto& peer : peers)
        senders.emplace_back([&go, &peer, each] {
            if (!peer->accept()) return;
            while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Stream stream("lines", each);
            for (std::string piece; !(piece = stream.next(1 << 20)).empty();)
                if (!peer->send(piece)) break;
        });
    const std::uint64_t expected = hashOfStream("lines", each);

    CVXNL48Dlg dialog;
    std::vector<terminalDialog*> windows;
    PauseMeter pauses, duringRescan;
    double seconds = 0, rescanSeconds = 0;
    bool rescanStarted = false, rescanDone = false, exact = true;
    Clock::time_point rescanAt;
    std::vector<double> windowSeconds(3, 0);
    drive::Watch prompts = drive::every(10, [] {
        CDialog* m = drive::activeModal();
        if (m && m->templateId() == res::IDD_PASSWORD) drive::clickLater(*m, framework::IDOK);
    });
    drive::Watch meter;
    drive::when(
        [&] { return dialog.IsWindowVisible() && !dialog.searchRunning() && dialog.deviceList().count() == 3; },
        [&] {
            for (int row = 0; row < 3; ++row) {
                for (int i = 0; i < 3; ++i) dialog.deviceList().setSelected(i, i == row);
                drive::click(dialog, res::IDC_CONNECT_TCP);
            }
            windows = dialog.terminals().windows();
            const auto opened = Clock::now();
            drive::when(
                [opened] { return msSince(opened) > 300; },
                [&] {
                    started = Clock::now();
                    pauses.first = pauses.last = started;
                    go = true;
                    meter = drive::every(5, [&] {
                        pauses.tick();
                        if (rescanStarted && !rescanDone) duringRescan.tick();
                        std::size_t total = 0;
                        for (std::size_t k = 0; k < windows.size(); ++k) {
                            const std::size_t got = windows[k]->receivedHistory().size();
                            total += got;
                            if (got >= each && windowSeconds[k] == 0) windowSeconds[k] = msSince(started) / 1000;
                        }
                        if (!rescanStarted && total > bytes / 2) {
                            rescanStarted = true;
                            answer();
                            rescanAt = Clock::now();
                            duringRescan.first = duringRescan.last = rescanAt;
                            drive::clickLater(dialog, res::IDC_RESCAN);
                        }
                        if (rescanStarted && !rescanDone && msSince(rescanAt) > 100 && !dialog.searchRunning()) {
                            rescanDone = true;
                            rescanSeconds = msSince(rescanAt) / 1000;
                        }
                        if (total >= 3 * each && rescanDone) {
                            seconds = msSince(started) / 1000;
                            meter.cancel();
                            for (terminalDialog* w : windows) {
                                Hash h;
                                const auto& history = w->receivedHistory();
                                history.forEachSpan(0, history.size(),
                                                    [&](const std::uint8_t* p, std::size_t n) { h.add(p, n); });
                                exact = exact && h.value == expected && history.size() == each;
                            }
                            drive::clickLater(dialog, framework::IDCANCEL);  // ends the three windows too
                        }
                    });
                });
        });
    dialog.DoModal();
    prompts.cancel();
    for (auto& peer : peers) peer->close();
    for (auto& t : senders) t.join();
    CVXNL48Dlg::searchNetwork = nullptr;
    const double allDone = *std::max_element(windowSeconds.begin(), windowSeconds.end());
    std::printf(
        "%s, three windows at once, %.0f MB of 64-byte lines into each: %.1f MB/s together "
        "(each done after %.1f, %.1f, %.1f s), histories exact: %s\n",
        kSystem, each / 1e6, 3 * each / 1e6 / allDone, windowSeconds[0], windowSeconds[1], windowSeconds[2],
        exact ? "yes" : "NO");
    std::printf(
        "  event loop, ticks every 5 ms: longest pause %.1f ms, %d pauses over 16 ms in %.1f s; "
        "during the rescan (%.1f s, prompt and progress dialog): longest pause %.1f ms\n",
        pauses.longestMs, pauses.over16, seconds, rescanSeconds, duringRescan.longestMs);
    return 0;
}

int main(int argc, char** argv) {
#ifndef _WIN32
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    framework::UiApplication application(argc, argv, "vxnl48");
    const std::string kind = argc > 1 ? argv[1] : "lines";
    const bool paced = kind == "paced";
    const std::size_t bytes = static_cast<std::size_t>((argc > 2 ? std::atof(argv[2]) : (paced ? 10 : 200)) * 1e6);
    if (kind == "link") return linkAlone(bytes);
    if (kind == "three") return threeWindows(bytes);
    if (kind == "attacks") return bench::attacks::run(kSystem, argc > 2 ? std::atof(argv[2]) : 50);
    const std::string streamKind = paced ? "lines" : kind;
    const std::uint64_t expectedHash = hashOfStream(streamKind, bytes);
    const double plainRate = plainReaderRate(streamKind, bytes, paced);
    const std::filesystem::path savePath = std::filesystem::temp_directory_path() / ("vxnl48-bench-" + kind + ".bin");
    ui::SaveAndLog::chooseFile = [&](framework::CDialog&, int, const std::vector<framework::FileType>&, int& type) {
        type = 0;  // the bytes as received
        return savePath.u16string();
    };

    LoopbackPeer peer(links::kTcpPort);
    Clock::time_point started;
    std::atomic<bool> shown{false};  // the stream starts once the window is up
    std::thread sender([&] {
        if (!peer.accept()) return;
        while (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sendStream(peer, streamKind, bytes, paced, &started);
    });

    double seconds = 0, sendMs = 0, hexMs = 0, textMs = 0, clearMs = 0, saveMs = 0, saveStartMs = 0;
    double disconnectMs = 0, duringHexMs = 0, duringTextMs = 0, duringSendMs = 0;
    bool duringDone = false;
    double afterOpsPauseMs = 0;
    double homeMs = 0, middleMs = 0, endMs = 0, matchMs = -1, countMs = -1, backMs = 0, countAllMs = 0;
    std::uint64_t matchesCounted = 0;
    std::u16string lastCount;
    std::uint64_t lastFound = 0;
    PauseMeter pauses;
    long long before = 0, after = 0;
    bool historyExact = false, savedExact = false;
    bench::withTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        auto& window = static_cast<terminalDialog&>(t);
        if (kind == "colour") window.command(terminalDialog::ID_VIEW_ESCAPES);  // read as a terminal would
        if (kind == "screen") window.command(terminalDialog::ID_SCREEN);
        before = bench::residentBytes();
        const auto opened = Clock::now();  // its first paint done within 300 ms
        drive::when([opened] { return msSince(opened) > 300; }, [&] { shown = true; });
        // The pauses while the stream arrives (from its first bytes on).
        auto meter = std::make_shared<drive::Watch>();
        *meter = drive::every(5, [&] {
            if (window.receivedHistory().empty()) pauses.first = pauses.last = Clock::now();
            pauses.tick();
            // Halfway through the stream, the operations a user may try while it comes.
            if (!duringDone && window.receivedHistory().size() > bytes / 2) {
                duringDone = true;
                auto t0 = Clock::now();
                window.command(terminalDialog::ID_VIEW_HEX);
                duringHexMs = msSince(t0);
                t0 = Clock::now();
                window.command(terminalDialog::ID_VIEW_TEXT);
                duringTextMs = msSince(t0);
                framework::EditBox(window, res::IDC_SEND_BOX).setText(u"y");
                t0 = Clock::now();
                drive::click(window, res::IDC_SEND);
                duringSendMs = msSince(t0);
                pauses.last = Clock::now();  // the operations are not the stream's pause
            }
        });
        drive::when(
            [&] { return window.receivedHistory().size() >= bytes; },
            [&, meter] {
                seconds = msSince(started) / 1000;
                meter->cancel();
                after = bench::residentBytes();
                Hash h;
                const auto& history = window.receivedHistory();
                history.forEachSpan(0, history.size(), [&](const std::uint8_t* p, std::size_t n) { h.add(p, n); });
                historyExact = h.value == expectedHash && history.size() == bytes;

                auto timed = [](auto action) {
                    const auto t0 = Clock::now();
                    action();
                    return msSince(t0);
                };
                // The view's moves, each with the rows it then shows.
                framework::RowView view(window, res::IDC_RECEIVE_BOX);
                homeMs = timed([&] { view.scrollTo(0), window.textInSight(); });
                middleMs = timed([&] { view.scrollTo(window.rowCount() / 2), window.textInSight(); });
                endMs = timed([&] { view.scrollToEnd(), window.textInSight(); });
                // The search itself, back from the end to the stream's first bytes, and
                // counting every match.
                const history::FindPattern first{history.bytes(0, 6), true};
                backMs = timed([&] { lastFound = history::findBackward(history, first, history.size()).value_or(0); });
                countAllMs = timed([&] { matchesCounted = history::countMatches(history, first, history.size()); });

                framework::EditBox(window, res::IDC_SEND_BOX).setText(u"x");
                sendMs = timed([&] { drive::click(window, res::IDC_SEND); });
                hexMs = timed([&] { window.command(terminalDialog::ID_VIEW_HEX); });
                textMs = timed([&] { window.command(terminalDialog::ID_VIEW_TEXT); });
                const auto saveStart = Clock::now();
                saveStartMs = timed([&] { window.command(terminalDialog::ID_SAVE); });
                // The window goes on answering while the save runs.
                auto during = std::make_shared<PauseMeter>();
                auto duringMeter = std::make_shared<drive::Watch>();
                *duringMeter = drive::every(5, [during] { during->tick(); });
                drive::when(
                    [&] { return !window.saving(); },
                    [&, saveStart, during, duringMeter] {
                        saveMs = msSince(saveStart);
                        duringMeter->cancel();
                        afterOpsPauseMs = during->longestMs;
                        savedExact = hashOfFile(savePath) == expectedHash;
                        // The find bar: the stream's first bytes (in hex), found
                        // from the end round to the start, then counted.
                        std::string hex;
                        for (unsigned char c : window.receivedHistory().bytes(0, 6)) {
                            char two[4];
                            std::snprintf(two, sizeof two, "%02X ", c);
                            hex += two;
                        }
                        window.command(terminalDialog::ID_FIND);
                        window.CheckDlgButton(res::IDC_FIND_HEX, true);
                        const auto findStart = Clock::now();
                        framework::EditBox(window, res::IDC_FIND_TEXT).setText(platform::utf8ToUtf16(hex));
                        drive::when(
                            [&window] {
                                return framework::RowView(window, res::IDC_RECEIVE_BOX).selection().first.row == 0 &&
                                       window.GetItemText(res::IDC_FIND_COUNT).size() > 0;
                            },
                            [&, findStart] { matchMs = msSince(findStart); });
                        drive::when(
                            [&window] {
                                return window.GetItemText(res::IDC_FIND_COUNT).find(u" / ") != std::u16string::npos;
                            },
                            [&, findStart] {
                                countMs = msSince(findStart);
                                lastCount = window.GetItemText(res::IDC_FIND_COUNT);
                                clearMs = timed([&] { drive::click(window, res::IDC_CLEAR_RECEIVED); });
                                // 切断 with the stream's whole history behind it
                                disconnectMs = timed([&] { drive::click(window, res::IDC_DISCONNECT); });
                            });
                        return;
                    });
            });
    });
    sender.join();
    std::error_code ignored;
    std::filesystem::remove(savePath, ignored);

    const char* what = kind == "lines"      ? "64-byte lines"
                       : kind == "unbroken" ? "text without line breaks"
                       : kind == "binary"   ? "random binary"
                       : kind == "colour"   ? "a colour log read with its escape sequences"
                       : kind == "screen"   ? "a full-screen program redrawing, in the terminal screen"
                                            : "64-byte lines at 1 MB/s";
    std::printf(
        "%s, %.0f MB of %s into the terminal window: %.1f MB/s (%.2f of a plain reader's %.1f MB/s), "
        "history exact: %s\n",
        kSystem, bytes / 1e6, what, bytes / 1e6 / seconds, bytes / 1e6 / seconds / plainRate, plainRate,
        historyExact ? "yes" : "NO");
    std::printf(
        "  event loop, ticks every 5 ms: longest pause %.1f ms (%.2f s into the stream), %d pauses over "
        "16 ms in %.1f s\n",
        pauses.longestMs, pauses.longestAtS, pauses.over16, seconds);
    std::printf("  during the stream, halfway: view to hex %.2f ms, back to text %.2f ms, one-character send %.2f ms\n",
                duringHexMs, duringTextMs, duringSendMs);
    std::printf("  resident memory growth: %.1f MB for %.1f MB received = %.3f bytes per byte\n",
                (after - before) / 1e6, bytes / 1e6, double(after - before) / double(bytes));
    std::printf(
        "  then: one-character send %.2f ms, view to hex %.2f ms, back to text %.2f ms, clear %.2f ms, "
        "切断 %.2f ms\n",
        sendMs, hexMs, textMs, clearMs, disconnectMs);
    std::printf("  the view: first row %.2f ms, the middle %.2f ms, the end %.2f ms (each with the rows in sight)\n",
                homeMs, middleMs, endMs);
    std::printf(
        "  find bar: the first bytes found round the end in %.1f ms, counted (%s) in %.1f ms; "
        "the search back over %.0f MB %.1f ms (the last match at byte %llu), counting all matches %.1f ms "
        "(%.1f GB/s, %llu)\n",
        matchMs, platform::utf16ToUtf8(lastCount).c_str(), countMs, bytes / 1e6, backMs,
        static_cast<unsigned long long>(lastFound), countAllMs, bytes / 1e9 / (countAllMs / 1000),
        static_cast<unsigned long long>(matchesCounted));
    std::printf(
        "  save of %.0f MB: started in %.2f ms, done in %.2f s (%.0f MB/s), file equals the stream: %s; "
        "longest event-loop pause during the save %.1f ms\n",
        bytes / 1e6, saveStartMs, saveMs / 1000, bytes / 1e6 / (saveMs / 1000), savedExact ? "yes" : "NO",
        afterOpsPauseMs);
    return 0;
}
