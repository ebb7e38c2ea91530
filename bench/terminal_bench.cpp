// Figures for the terminal, printed, never pass/fail:
//  - a stream of text lines from the simulator over TCP into the real terminal window
//    (offscreen): MB/s into the receive box, whether the box holds exactly what was sent,
//    the longest pause of the window's event loop meanwhile, and the same stream read by
//    a plain socket into nothing for the ratio;
//  - CPU use of an open terminal with no traffic (TCP and serial), and after the serial
//    device side has vanished.
// Run inside a network namespace of its own: bench/run.sh.
//  - with `load`: a sustained stream over TCP (60 s at 1 MB/s unless told otherwise) and a
//    serial stream as fast as a pseudo-terminal takes it, checked byte for byte, with the
//    memory in use before, with the box full, and after clearing it.
// Usage: terminal_bench DEVSIM [MEGABYTES] [IDLE_SECONDS]
//        terminal_bench DEVSIM load [SECONDS] [BYTES_PER_SECOND]
#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "discovery/scripted_network.h"
#include "link/link_fixtures.h"
#include "ui/main_dialog.h"
#include "ui/terminal_dialog.h"

extern char** environ;

namespace {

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
        std::snprintf(line, sizeof line,
                      "%08zu the quick brown fox jumps over the lazy dog 0123456789\n", k);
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
    QElapsedTimer t;
    t.start();
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 0;
    std::size_t got = 0;
    char buf[2048];
    while (got < bytes) {
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(s);
    return got / 1e6 / (t.nsecsElapsed() / 1e9);
}

QWidget* modalNamed(const char* name) {
    QWidget* m = QApplication::activeModalWidget();
    return m && m->isVisible() && m->objectName() == QLatin1String(name) ? m : nullptr;
}

void press(QWidget* dialog, int id) {
    QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(framework::controlName(id)), "click",
                              Qt::QueuedConnection);
}

// Runs the main window with one found device and one serial port; `inTerminal` is called
// with the terminal window that `button` opens and must end it.
void withTerminal(int button, std::function<void(QWidget*)> inTerminal) {
    testing_support::ScriptedNetwork net;
    net.table = {{{127, 0, 0, 1}, true, "lo"}};
    net.datagrams[{127, 0, 0, 1}] = {testing_support::reply({127, 0, 0, 1}, 1)};
    CVXNL48Dlg::searchNetwork = &net;
    CVXNL48Dlg dialog;
    int stage = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stage == 0 && modalNamed("dialog132")) {
            press(QApplication::activeModalWidget(), 1);
            stage = 1;
        } else if (stage == 1 && modalNamed("dialog102") && !dialog.searchRunning()) {
            dialog.deviceList->topLevelItem(0)->setSelected(true);
            press(&dialog, button);
            stage = 2;
        } else if (stage == 2 && modalNamed("dialog138")) {
            stage = 3;
            poll.setInterval(200);  // stays out of the idle figures
            inTerminal(QApplication::activeModalWidget());
        } else if (stage == 3 && modalNamed("dialog102")) {
            dialog.EndDialog(framework::IDCANCEL);
            stage = 4;
        }
    });
    poll.start(10);
    dialog.DoModal();
    CVXNL48Dlg::searchNetwork = nullptr;
}

struct StreamFigures {
    double seconds = 0;
    qint64 longestPauseMs = 0;
    bool exact = false;
};

// Streams what the simulator sends in `mode` over TCP into a terminal window, watching the
// window's event loop every 5 ms until the window's text holds all of `expected` (two
// minutes at most), and checks that text byte for byte. The window's text keeps what the
// box shows in pieces whole, in the box's CR LF form.
StreamFigures streamIntoWindow(const std::string& devsim, const std::string& mode,
                               const std::string& expected) {
    const QString want =
        QString::fromStdString(expected).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const pid_t sim = spawn({devsim, "--udp-port", "5098", "--tcp", mode});
    StreamFigures f;
    withTerminal(res::IDC_CONNECT_TCP, [&](QWidget* terminal) {
        auto* window = static_cast<terminalDialog*>(terminal);
        auto* timer = new QTimer(terminal);
        auto* clock = new QElapsedTimer;
        auto* tick = new QElapsedTimer;
        clock->start();
        tick->start();
        QObject::connect(timer, &QTimer::timeout, [=, &f, &want] {
            f.longestPauseMs = std::max(f.longestPauseMs, tick->restart());
            if (window->receiveText.size() < want.size() && clock->elapsed() < 120000) return;
            f.seconds = clock->nsecsElapsed() / 1e9;
            f.exact = window->receiveText == want;
            timer->stop();
            press(terminal, res::IDC_DISCONNECT);
        });
        timer->start(5);
    });
    stop(sim);
    return f;
}

long rssKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb;
}

// A sustained stream: over TCP for `seconds` at `rate` bytes per second, then through a
// serial port as fast as the port takes it; the box is checked byte for byte.
int loadRun(const std::string& devsim, int seconds, double rate) {
    const std::size_t bytes = static_cast<std::size_t>(seconds * rate);
    pid_t sim =
        spawn({devsim, "--udp-port", "5098", "--tcp",
               "stream:" + std::to_string(bytes) + ":" + std::to_string(static_cast<long>(rate))});
    const long before = rssKb();
    long filled = 0, cleared = 0;
    bool exact = false;
    double elapsed = 0;
    withTerminal(res::IDC_CONNECT_TCP, [&](QWidget* terminal) {
        auto* box =
            terminal->findChild<QPlainTextEdit*>(framework::controlName(res::IDC_RECEIVE_BOX));
        auto* timer = new QTimer(terminal);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, [=, &filled, &cleared, &exact, &elapsed] {
            if (static_cast<std::size_t>(box->document()->characterCount() - 1) < bytes) return;
            timer->stop();
            elapsed = clock->nsecsElapsed() / 1e9;
            exact = box->toPlainText().toStdString() == expectedStream(bytes);
            filled = rssKb();
            press(terminal, res::IDC_CLEAR_RECEIVED);  // clear the receive box
            QTimer::singleShot(500, [=, &cleared] {
                cleared = rssKb();
                press(terminal, res::IDC_DISCONNECT);
            });
        });
        timer->start(50);
    });
    stop(sim);
    std::printf(
        "sustained TCP stream: %.1f MB in %.1f s (%.2f MB/s offered), box exact: %s; "
        "memory %ld MB before, %ld MB with the box full, %ld MB after clearing it\n",
        bytes / 1e6, elapsed, rate / 1e6, exact ? "yes" : "NO", before / 1024, filled / 1024,
        cleared / 1024);

    // The serial side: a pseudo-terminal device writing lines as fast as the port takes them.
    testing_support::PtyDevice device;
    CVXNL48Dlg::serialPortNames = [&] { return std::vector<std::string>{device.portName()}; };
    terminalDialog::serialDeviceDir = "/dev/pts";
    const std::size_t serialBytes = 4'000'000;
    const std::string stream = expectedStream(serialBytes);
    std::thread writer;
    bool serialExact = false;
    double serialSeconds = 0;
    withTerminal(res::IDC_CONNECT_SERIAL, [&](QWidget* terminal) {
        auto* box =
            terminal->findChild<QPlainTextEdit*>(framework::controlName(res::IDC_RECEIVE_BOX));
        auto* clock = new QElapsedTimer;
        clock->start();
        writer = std::thread([&] {
            for (std::size_t at = 0; at < stream.size();) {
                const ssize_t n = ::write(device.master(), stream.data() + at,
                                          std::min<std::size_t>(4096, stream.size() - at));
                if (n > 0)
                    at += static_cast<std::size_t>(n);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto* timer = new QTimer(terminal);
        QObject::connect(timer, &QTimer::timeout, [=, &serialExact, &serialSeconds] {
            if (static_cast<std::size_t>(box->document()->characterCount() - 1) < serialBytes &&
                clock->elapsed() < 120000)
                return;
            timer->stop();
            serialSeconds = clock->nsecsElapsed() / 1e9;
            serialExact = box->toPlainText().toStdString() == stream;
            press(terminal, res::IDC_DISCONNECT);
        });
        timer->start(50);
    });
    writer.join();
    std::printf(
        "serial stream from a pseudo-terminal: %.1f MB in %.1f s = %.2f MB/s, box exact: %s\n",
        serialBytes / 1e6, serialSeconds, serialBytes / 1e6 / serialSeconds,
        serialExact ? "yes" : "NO");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_bench DEVSIM [MEGABYTES] [IDLE_SECONDS]\n");
        return 2;
    }
    const std::string devsim = argv[1];
    if (argc > 2 && std::string(argv[2]) == "load")
        return loadRun(devsim, argc > 3 ? std::atoi(argv[3]) : 60,
                       argc > 4 ? std::atof(argv[4]) : 1e6);
    const std::size_t bytes = static_cast<std::size_t>((argc > 2 ? std::atof(argv[2]) : 20) * 1e6);
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 10;

    // The stream into the window, and the same stream into a plain socket.
    const StreamFigures stream =
        streamIntoWindow(devsim, "stream:" + std::to_string(bytes), expectedStream(bytes));
    const double windowRate = bytes / 1e6 / stream.seconds;
    pid_t sim = spawn({devsim, "--udp-port", "5098", "--tcp", "stream:" + std::to_string(bytes)});
    const double socketRate = plainSocketRate(bytes);
    stop(sim);
    std::printf(
        "stream of %.1f MB over TCP into the terminal window: %.1f MB/s, the window holds exactly "
        "what was sent: %s, longest event-loop pause: %lld ms\n",
        bytes / 1e6, windowRate, stream.exact ? "yes" : "NO",
        static_cast<long long>(stream.longestPauseMs));
    std::printf(
        "the same stream read by a plain socket into nothing: %.1f MB/s (window/socket: %.2f)\n",
        socketRate, socketRate > 0 ? windowRate / socketRate : 0.0);

    // A paced stream with and without line breaks: how long the window's event loop pauses.
    for (const bool lineBreaks : {true, false}) {
        const std::size_t pacedBytes = 3'000'000;
        const StreamFigures paced = streamIntoWindow(
            devsim,
            "stream:" + std::to_string(pacedBytes) + ":1000000" + (lineBreaks ? "" : ":unbroken"),
            expectedStream(pacedBytes, lineBreaks));
        std::printf(
            "%.1f MB at 1 MB/s %s: shown in %.1f s, exact: %s, longest event-loop pause: %lld ms\n",
            pacedBytes / 1e6, lineBreaks ? "in 64-byte lines" : "without a line break",
            paced.seconds, paced.exact ? "yes" : "NO",
            static_cast<long long>(paced.longestPauseMs));
    }

    // An idle terminal over TCP.
    sim = spawn({devsim, "--udp-port", "5098", "--tcp", "echo"});
    withTerminal(res::IDC_CONNECT_TCP, [&](QWidget* terminal) {
        QTimer::singleShot(200, [=] {
            const double before = cpuSeconds();
            QTimer::singleShot(idleSeconds * 1000, [=] {
                std::printf("idle terminal over TCP, %d s: %.2f%% of one core\n", idleSeconds,
                            100 * (cpuSeconds() - before) / idleSeconds);
                press(terminal, res::IDC_DISCONNECT);
            });
        });
    });
    stop(sim);

    // An idle terminal on a serial port, then with its device side gone.
    testing_support::PtyDevice device;
    CVXNL48Dlg::serialPortNames = [&] { return std::vector<std::string>{device.portName()}; };
    terminalDialog::serialDeviceDir = "/dev/pts";
    withTerminal(res::IDC_CONNECT_SERIAL, [&](QWidget* terminal) {
        QTimer::singleShot(200, [=, &device] {
            const double before = cpuSeconds();
            QTimer::singleShot(idleSeconds * 1000, [=, &device] {
                std::printf("idle terminal on a serial port, %d s: %.2f%% of one core\n",
                            idleSeconds, 100 * (cpuSeconds() - before) / idleSeconds);
                device.vanish();
                const double gone = cpuSeconds();
                QTimer::singleShot(idleSeconds * 1000, [=] {
                    std::printf(
                        "serial terminal after its device side vanished, %d s: %.2f%% of one "
                        "core\n",
                        idleSeconds, 100 * (cpuSeconds() - gone) / idleSeconds);
                    press(terminal, res::IDC_DISCONNECT);
                });
            });
        });
    });
    return 0;
}
