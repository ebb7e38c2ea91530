// XMODEM, XMODEM-1K and YMODEM against lrzsz (sx, rx, sb, rb), which runs on a
// pseudo-terminal whose other side the test's machine drives, both ways, with the sizes
// where blocks end and begin; and the machines against each other through a line that
// drops, damages and repeats bytes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "transfer/xmodem.h"

namespace {

using transfer::Protocol;
using transfer::Status;
namespace fs = std::filesystem;

// Steady, so a correction of the system's time during a run neither shortens nor stretches the 60
// s limit in runAgainst.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Files kept in memory, as a window's save would write them.
struct MemorySink final : transfer::Sink {
    std::map<std::string, std::string> files;
    // The file now being received. begin() resets both, so the files of a YMODEM batch do not run
    // into each other.
    std::string current, name;
    bool abandoned = false;
    bool begin(const std::string& n, std::uint64_t) override {
        name = n;
        current.clear();
        return true;
    }
    bool write(const char* data, std::size_t size) override {
        current.append(data, size);
        return true;
    }
    bool end() override {
        // Only here does a file become visible to the tests; what was written before an abandon
        // stays in `current`.
        files[name] = current;
        return true;
    }
    void abandon() override { abandoned = true; }
};

// Random bytes of `size` whose last is no XMODEM padding (XMODEM carries no length).
std::string randomFile(std::size_t size, unsigned seed) {
    std::mt19937 rnd(seed);
    std::string s(size, '\0');
    // Each draw gives 32 bits, of which the cast keeps the lowest eight, so all byte values occur,
    // control characters included.
    for (char& c : s) c = static_cast<char>(rnd());
    // An empty string has no last byte to look at, so the size is checked first; size 0 is a real
    // case for YMODEM.
    if (!s.empty() && s.back() == 0x1A) s.back() = 'x';
    return s;
}

// A program of lrzsz on a raw pseudo-terminal in `folder`, its other side ours.
struct Program {
    Program(const std::vector<std::string>& argv, const fs::path& folder) {
        int side = -1;
        ::openpty(&master, &side, nullptr, nullptr, nullptr);
        // The settings belong to the terminal, not to a process, so making it raw here also holds
        // for the program started below.
        termios t{};
        ::tcgetattr(side, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(side, TCSANOW, &t);
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::dup2(side, 0);
            ::dup2(side, 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            // Relative names such as `file` or `got` are resolved in the test's folder, so the
            // change has to come before the program starts.
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            // execvp wants pointers to non-const characters. They point into the strings of
            // `argv`, which live until the program replaces this process.
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(side);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        // False once ended() has collected the child, so a normal run only closes the terminal. A
        // test that gives up early still leaves no process behind.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(master);
    }
    // Whether it has ended, and how.
    bool ended(int* status) {
        // Repeated calls are allowed; they return true without writing to *status.
        if (pid <= 0) return true;
        if (::waitpid(pid, status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return false;
    }
    void write(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            // May take only a part, as the master does not block. `done` moves by what was
            // accepted, and a full buffer is tried again after 1 ms.
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                ::poll(nullptr, 0, 1);
        }
    }
    std::string read(int ms) {
        pollfd p{master, POLLIN, 0};
        std::string got;
        if (::poll(&p, 1, ms) <= 0) return got;
        char buf[65536];
        // One read of at most 64 KiB; what is left over is picked up by the next call.
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) got.assign(buf, static_cast<std::size_t>(n));
        return got;
    }
    int master = -1;
    pid_t pid = -1;
};

// Runs our side (`feed`, `tick` and `over` of a Sender or Receiver) against the program
// until both have ended; the program's exit status.
template <class Side>
int runAgainst(Program& program, Side& side, std::string first = {}) {
    // The opening bytes of a side that the caller has already started. A sender passes none,
    // because in these protocols the receiver speaks first.
    program.write(first);
    const std::int64_t until = nowMs() + 60000;
    int status = -1;
    bool programEnded = false;
    while (nowMs() < until) {
        std::string out;
        const std::string in = program.read(10);
        if (!in.empty()) side.received(in, nowMs(), out);
        // Runs even when nothing came in, since the repeats of a side rest on the time that has
        // passed.
        side.tick(nowMs(), out);
        if (!out.empty()) program.write(out);
        // The first success collects the exit status; after that the program is not asked again
        // while our side finishes.
        if (!programEnded) programEnded = program.ended(&status);
        if (side.status().over() && programEnded) break;
    }
    // The status is read only for a normal exit; a timeout or a death by signal becomes -1, which
    // no program returns by itself.
    return programEnded && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Lrzsz : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder for each process, so parallel runs of the test binary do not disturb each
        // other.
        folder = fs::temp_directory_path() / ("vxnl48-xmodem-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string readFile(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void writeFile(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
    fs::path folder;
};

// The neighbours of 128 and 1024 test a full last block, one byte short of it and one byte over.
// At 200000 bytes the block number, a single byte, has wrapped around in blocks of 128.
constexpr std::size_t kSizes[] = {0, 1, 127, 128, 129, 1023, 1024, 1025, 200000};

TEST_F(Lrzsz, OurSenderToRxAndRb) {
    struct Case {
        Protocol protocol;
        std::vector<std::string> receiver;
    };
    const Case cases[] = {{Protocol::Xmodem, {"rx", "-c", "-q", "got"}},
                          {Protocol::Xmodem1k, {"rx", "-c", "-q", "got"}},
                          {Protocol::Ymodem, {"rb", "-q"}}};
    for (const Case& c : cases) {
        for (std::size_t size : kSizes) {
            if (c.protocol != Protocol::Ymodem && size == 0) continue;  // XMODEM has no empty file
            // Emptied for each size, so an old result cannot be taken for the new one.
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string data = randomFile(size, static_cast<unsigned>(size));
            const std::string name = c.protocol == Protocol::Ymodem ? "名前 と 空白.bin" : "got";
            transfer::Sender sender(c.protocol, {{name, data, 1700000000}});
            Program rx(c.receiver, folder);
            const int exit = runAgainst(rx, sender);
            const std::string what = c.receiver[0] + " " + std::to_string(size) + " bytes";
            EXPECT_EQ(sender.status().state, Status::Done) << what;
            EXPECT_EQ(exit, 0) << what;
            std::string got = readFile(folder / name);
            if (c.protocol != Protocol::Ymodem) {  // rx keeps the padding of the last block
                while (got.size() > data.size() && got.back() == 0x1A) got.pop_back();
            }
            EXPECT_EQ(got.size(), data.size()) << what;
            // EXPECT_TRUE keeps the binary content out of the failure message.
            EXPECT_TRUE(got == data) << what;
        }
    }
}

TEST_F(Lrzsz, SxAndSbToOurReceiver) {
    struct Case {
        Protocol protocol;
        std::vector<std::string> sender;
    };
    const Case cases[] = {{Protocol::Xmodem, {"sx", "-q", "file"}},
                          {Protocol::Xmodem1k, {"sx", "-k", "-q", "file"}},
                          {Protocol::Ymodem, {"sb", "-q", "名前 と 空白.bin", "second"}}};
    for (const Case& c : cases) {
        for (std::size_t size : kSizes) {
            if (c.protocol != Protocol::Ymodem && size == 0) continue;
            fs::remove_all(folder);
            fs::create_directories(folder);
            // Seeded apart from the sending test, so the two directions do not carry the same
            // bytes.
            const std::string data = randomFile(size, static_cast<unsigned>(size) + 7);
            for (const char* n : {"file", "名前 と 空白.bin"}) writeFile(folder / n, data);
            writeFile(folder / "second", "the second file\n");
            MemorySink sink;
            transfer::Receiver receiver(c.protocol, sink);
            Program sx(c.sender, folder);
            std::string first;
            // start() only fills `first`; the bytes reach the program when runAgainst writes them,
            // before it reads anything.
            receiver.start(nowMs(), first);
            const int exit = runAgainst(sx, receiver, first);
            const std::string what = c.sender[0] + " " + std::to_string(size) + " bytes";
            EXPECT_EQ(receiver.status().state, Status::Done) << what;
            EXPECT_EQ(exit, 0) << what;
            if (c.protocol == Protocol::Ymodem) {
                EXPECT_TRUE(sink.files["名前 と 空白.bin"] == data) << what;
                // The short second file shows that the receiver found the true end of the first
                // and took up the next header.
                EXPECT_EQ(sink.files["second"], "the second file\n") << what;
            } else {
                // sx sends no name, so the sink files the data under an empty one. The size has to
                // match without any stripping by the test.
                EXPECT_EQ(sink.files[""].size(), data.size()) << what;
                EXPECT_TRUE(sink.files[""] == data) << what;
            }
        }
    }
}

// Our sender and receiver through a line that drops, damages and repeats bytes: the file
// arrives whole, or the transfer fails and nothing of it stays.
TEST(XmodemLine, AFaultyLineDeliversTheFileWholeOrNothing) {
    // Summed over all three protocols, 18 transfers in total, and judged only after the loops.
    int retries = 0, whole = 0;
    for (Protocol protocol : {Protocol::Xmodem, Protocol::Xmodem1k, Protocol::Ymodem}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const std::string data = randomFile(100000 + seed * 37, seed);
            transfer::Sender sender(protocol, {{"f.bin", data, 0}});
            MemorySink sink;
            transfer::Receiver receiver(protocol, sink);
            // Seeded like the data but separate from it, so each protocol and seed meets a
            // repeatable line.
            std::mt19937 rnd(seed);
            auto faulty = [&](const std::string& bytes) {
                std::string out;
                for (char c : bytes) {
                    // About one byte in 6,000 dropped, damaged or repeated: a noisy line.
                    const unsigned r = rnd() % 20000;
                    if (r < 1) continue;                                       // dropped
                    if (r < 2) c = static_cast<char>(c ^ (1 << (rnd() % 8)));  // damaged
                    // The copy below comes after this one, so a repeated byte arrives twice in a
                    // row.
                    out += c;
                    if (r >= 19999) out += c;  // repeated
                }
                return out;
            };
            // Moves only in turns where both sides are silent, a second at a time, so a busy
            // exchange never runs into a timeout.
            std::int64_t clock = 0;
            std::string toSender, toReceiver;
            receiver.start(clock, toSender);
            for (int turn = 0; turn < 200000 && !(sender.status().over() && receiver.status().over()); ++turn) {
                std::string a, b;
                sender.received(faulty(toSender), clock, a);
                receiver.received(faulty(toReceiver), clock, b);
                // The answers are swapped for the next turn before the ticks below add to them;
                // the other way round the ticks' output would be overwritten.
                toSender = b;
                toReceiver = a;
                if (a.empty() && b.empty()) {
                    clock += 1000;  // nothing said: time passes
                    sender.tick(clock, toReceiver);
                    receiver.tick(clock, toSender);
                }
            }
            const std::string what = "protocol " + std::to_string(int(protocol)) + ", seed " + std::to_string(seed);
            // Also catches a pair that used up all its turns. It has to stop the test, as the
            // state read below has no meaning before the end.
            ASSERT_TRUE(receiver.status().over()) << what;
            retries += sender.status().retries + receiver.status().retries;
            whole += receiver.status().state == Status::Done;
            // A finished transfer must match to the last byte, so damage that slipped past the
            // checks fails here however many retries there were.
            if (receiver.status().state == Status::Done) {
                const std::string got = sink.files[protocol == Protocol::Ymodem ? "f.bin" : ""];
                EXPECT_TRUE(got == data) << what << ": " << got.size() << " of " << data.size();
            } else {  // a file ended whole stays; one that did not, goes
                // Covers a file that ended well before the transfer around it failed; with nothing
                // stored the loop checks nothing and the abandon is demanded instead.
                for (const auto& [name, file] : sink.files) EXPECT_TRUE(file == data) << what;
                EXPECT_TRUE(sink.abandoned || !sink.files.empty()) << what;
            }
        }
    }
    EXPECT_GT(retries, 0) << "the line made no fault";
    // The limit holds for all protocols together: up to three failures may fall on any of them.
    EXPECT_GE(whole, 15) << "of 18 transfers, most get through";
}

}  // namespace
