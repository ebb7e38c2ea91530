// The transfers against lrzsz (sx, rx, sb, rb, sz, rz), which runs on a pseudo-terminal
// whose other side the test's machine drives, both ways, with the sizes where blocks end
// and begin; and the machines against each other through a line that drops, damages and
// repeats bytes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "transfer/xmodem.h"
#include "transfer/zmodem.h"

namespace {

using transfer::Protocol;
using transfer::Status;
namespace fs = std::filesystem;

// Milliseconds of the steady clock, which a change of the system's time cannot move. Only
// differences between two calls mean something, which is all that the deadlines here need.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Files kept in memory, as a window's save would write them.
struct MemorySink final : transfer::Sink {
    // Filled in end() alone, so a file whose transfer breaks off never shows up here. The key is
    // the name that begin() was given; the tests look up XMODEM files, which travel without a
    // name, under the empty string.
    std::map<std::string, std::string> files;
    std::string current, name;
    // Once set it stays set, and files that ended before the abandon remain in `files`. A test
    // that wants nothing kept has to check both.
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
        files[name] = current;
        return true;
    }
    void abandon() override { abandoned = true; }
};

// Random bytes of `size` whose last is no XMODEM padding (XMODEM carries no length).
std::string randomFile(std::size_t size, unsigned seed) {
    // The generator's sequence is fixed by the C++ standard, so a size and a seed give the same
    // bytes in each run and a failing case can be repeated.
    std::mt19937 rnd(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rnd());
    // Only the end matters: a receiver that strips padding could not tell a final 0x1A of the data
    // from the filler behind it. The same byte further in stays.
    if (!s.empty() && s.back() == 0x1A) s.back() = 'x';
    return s;
}

// A program of lrzsz on a raw pseudo-terminal in `folder`, its other side ours.
struct Program {
    Program(const std::vector<std::string>& argv, const fs::path& folder) {
        int side = -1;
        ::openpty(&master, &side, nullptr, nullptr, nullptr);
        // Raw mode is set before the fork, so the terminal neither echoes, translates line ends
        // nor acts on control bytes from the first byte on. Set later, it could alter the opening
        // of a transfer.
        termios t{};
        ::tcgetattr(side, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(side, TCSANOW, &t);
        pid = ::fork();
        // The child leaves the test's session and takes the slave side as its standard input and
        // output, which is where lrzsz speaks the protocol.
        if (pid == 0) {
            ::setsid();
            ::dup2(side, 0);
            ::dup2(side, 1);
            // Messages go to /dev/null, so they mix neither with the protocol bytes nor with the
            // test's output.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            // `_exit` skips the exit handlers and buffers copied from the test process. 126 means
            // the folder could not be entered and 127, below, that the program could not be
            // started; runAgainst hands both on as the exit status.
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            // execvp finds the end of the arguments by this null pointer. The first argument
            // doubles as the program's name, looked up on PATH.
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(side);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        // The guard matters: after ended() has collected the child, pid is -1, and kill(-1) would
        // signal each process the user may signal. A child still running is killed and then waited
        // for, so no zombie stays.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(master);
    }
    // Whether it has ended, and how.
    bool ended(int* status) {
        // Once the child is collected, later calls return true and leave *status alone, so the
        // caller must keep the value from the first success.
        if (pid <= 0) return true;
        // With WNOHANG the call returns 0 at once while the child runs, so this can be polled from
        // a loop.
        if (::waitpid(pid, status, WNOHANG) == pid) {
            // The number may be given to another process after the wait, so it is forgotten here
            // and the destructor signals nobody.
            pid = -1;
            return true;
        }
        return false;
    }
    // All of it, unless the program takes nothing for 10 s (it has ended, or hangs).
    void write(const std::string& bytes) {
        // Counts waits of about 1 ms in a row without progress. Any accepted byte sets it back to
        // 0, so a slow but living program is never given up.
        int idle = 0;
        for (std::size_t done = 0; done < bytes.size() && idle < 10000;) {
            // The master does not block: a full terminal buffer gives a short count or an error.
            // The next round goes on at `done`, so no byte is sent twice or left out.
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                idle = 0;
            } else {
                ::poll(nullptr, 0, 1);
                ++idle;
            }
        }
    }
    std::string read(int ms) {
        pollfd p{master, POLLIN, 0};
        std::string got;
        // An empty string stands for a timeout as well as for a failed read, as after the program
        // has closed its side. Callers learn from ended() which one it was.
        if (::poll(&p, 1, ms) <= 0) return got;
        char buf[65536];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) got.assign(buf, static_cast<std::size_t>(n));
        return got;
    }
    int master = -1;
    // Above 0 only while there is a child to wait for; -1 before the fork and after the child is
    // collected.
    pid_t pid = -1;
};

// Runs our side against the program until both have ended; the program's exit status.
int runAgainst(Program& program, transfer::Side& side) {
    std::string first;
    side.start(nowMs(), first);
    // The opening bytes go out before the first read, since the program may be waiting for them
    // while we would wait for it.
    program.write(first);
    const std::int64_t until = nowMs() + 60000;
    // Written only when the child is collected. Until then `programEnded` is false, and the return
    // below does not look at it.
    int status = -1;
    bool programEnded = false;
    while (nowMs() < until) {
        std::string out;
        // This wait of up to 10 ms also paces the loop, so an idle line does not keep the
        // processor busy.
        const std::string in = program.read(10);
        if (!in.empty()) side.received(in, nowMs(), out);
        // Called in each round, with or without input, since a timeout is due just when nothing
        // arrives.
        side.tick(nowMs(), out);
        // Asked in each round too, so that a side with data to stream can go on without waiting
        // for an answer.
        side.more(16384, out);
        if (!out.empty()) program.write(out);
        if (!programEnded) programEnded = program.ended(&status);
        // Both have to be finished. Our side may be done while the program still has to read the
        // last answer and exit, and the program may exit while its last bytes still wait to be
        // read.
        if (side.status().over() && programEnded) break;
    }
    // A program that ran into the 60 s limit or died of a signal gives -1, so a caller that
    // expects 0 fails in those cases too.
    return programEnded && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Lrzsz : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests follow one another, each making the folder and
        // removing it.
        folder = fs::temp_directory_path() / ("vxnl48-xmodem-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // A file that does not exist reads as an empty string, so a missing result shows up as a wrong
    // size wherever data was expected.
    std::string readFile(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a program is started on it.
    void writeFile(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
    fs::path folder;
};

// One below, at and above the block sizes of 128 and 1024 bytes, plus nothing and a single byte.
// 200000 bytes make 1563 blocks of 128, so XMODEM's one-byte block number wraps around several
// times.
constexpr std::size_t kSizes[] = {0, 1, 127, 128, 129, 1023, 1024, 1025, 200000};

TEST_F(Lrzsz, OurSenderToRxAndRb) {
    struct Case {
        Protocol protocol;
        std::vector<std::string> receiver;
    };
    // `-c` makes rx ask for CRC-16 instead of the checksum. rx needs the file's name as an
    // argument, while rb takes it from the sender.
    const Case cases[] = {{Protocol::Xmodem, {"rx", "-c", "-q", "got"}},
                          {Protocol::Xmodem1k, {"rx", "-c", "-q", "got"}},
                          {Protocol::Ymodem, {"rb", "-q"}}};
    for (const Case& c : cases) {
        for (std::size_t size : kSizes) {
            if (c.protocol != Protocol::Ymodem && size == 0) continue;  // XMODEM has no empty file
            // A fresh folder for each size: the result of the round before can neither pass for
            // this one nor stand in rb's way under the same name.
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string data = randomFile(size, static_cast<unsigned>(size));
            // Spaces and letters outside ASCII test that the name in YMODEM's header survives. For
            // XMODEM it only has to match the argument given to rx.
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
            // Compared as a truth value, since EXPECT_EQ would print up to 200000 random bytes on
            // failure. The size check before it gives the readable hint.
            EXPECT_TRUE(got == data) << what;
        }
    }
}

TEST_F(Lrzsz, SxAndSbToOurReceiver) {
    struct Case {
        Protocol protocol;
        std::vector<std::string> sender;
    };
    // `-k` makes sx send blocks of 1024 bytes. sb sends two files in one batch, so the receiver
    // has to go on after the first one ends.
    const Case cases[] = {{Protocol::Xmodem, {"sx", "-q", "file"}},
                          {Protocol::Xmodem1k, {"sx", "-k", "-q", "file"}},
                          {Protocol::Ymodem, {"sb", "-q", "名前 と 空白.bin", "second"}}};
    for (const Case& c : cases) {
        for (std::size_t size : kSizes) {
            if (c.protocol != Protocol::Ymodem && size == 0) continue;
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string data = randomFile(size, static_cast<unsigned>(size) + 7);
            for (const char* n : {"file", "名前 と 空白.bin"}) writeFile(folder / n, data);
            writeFile(folder / "second", "the second file\n");
            MemorySink sink;
            transfer::Receiver receiver(c.protocol, sink);
            Program sx(c.sender, folder);
            const int exit = runAgainst(sx, receiver);
            const std::string what = c.sender[0] + " " + std::to_string(size) + " bytes";
            EXPECT_EQ(receiver.status().state, Status::Done) << what;
            EXPECT_EQ(exit, 0) << what;
            if (c.protocol == Protocol::Ymodem) {
                EXPECT_TRUE(sink.files["名前 と 空白.bin"] == data) << what;
                EXPECT_EQ(sink.files["second"], "the second file\n") << what;
            } else {
                // The exact size is demanded here, so our receiver must have taken the padding off
                // itself; the test does not strip it as it does for rx.
                EXPECT_EQ(sink.files[""].size(), data.size()) << what;
                EXPECT_TRUE(sink.files[""] == data) << what;
            }
        }
    }
}

// ZMODEM: a sink that already holds the first bytes of a file, as one a cut transfer left.
struct HoldingSink final : transfer::Sink {
    std::string held;  // what the receiver holds of "file"
    // Starts out as the held bytes and grows by what arrives, so at the end it must equal the
    // whole file. A gap or an overlap at the joint shows up in the comparison.
    std::string got;
    bool resumeAsked = false;
    bool begin(const std::string&, std::uint64_t) override { return true; }
    // The return value is the offset at which the sender is to go on: the length of `held` when a
    // resume is asked for, otherwise 0 with an empty file.
    std::int64_t beginAt(const std::string&, std::uint64_t, bool resume) override {
        resumeAsked = resume;
        got = resume ? held : std::string();
        return static_cast<std::int64_t>(got.size());
    }
    bool write(const char* data, std::size_t size) override {
        got.append(data, size);
        return true;
    }
    bool end() override { return true; }
    void abandon() override {}
};

const std::vector<std::string> kZmodemNames = {"名前 と 空白.bin", "second"};

TEST_F(Lrzsz, OurZmodemSenderToRz) {
    // rz as it is, escaping every control, making CRC errors (so that our sender goes back
    // to where it asks), and with a window.
    const std::vector<std::vector<std::string>> receivers = {
        {"rz", "-q"}, {"rz", "-q", "-e"}, {"rz", "-q", "--errors", "20000"}, {"rz", "-q", "-w", "4096"}};
    std::vector<std::size_t> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back(10 << 20);
    for (const auto& receiver : receivers) {
        for (std::size_t size : sizes) {
            // More than two words means an option besides `-q`, so the 10 MiB file goes to the
            // plain rz only and the other variants stop at 200000 bytes.
            if (size == (10 << 20) && receiver.size() > 2) continue;  // one big file is enough
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string data = randomFile(size, static_cast<unsigned>(size) + 3);
            // The first file is offered with a path but looked for below under its bare name, so
            // the directories must not reach the disk.
            auto sender = transfer::makeSender(Protocol::Zmodem, {{"/a/path/" + kZmodemNames[0], data, 1700000000},
                                                                  {kZmodemNames[1], "the second file\n", 1700000000}});
            Program rz(receiver, folder);
            const int exit = runAgainst(rz, *sender);
            std::string what = size == 0 ? "" : std::to_string(size) + " bytes to";
            for (const auto& a : receiver) what += " " + a;
            EXPECT_EQ(sender->status().state, Status::Done) << what;
            EXPECT_EQ(exit, 0) << what;
            const std::string got = readFile(folder / kZmodemNames[0]);
            EXPECT_EQ(got.size(), data.size()) << what;
            EXPECT_TRUE(got == data) << what;
            EXPECT_EQ(readFile(folder / kZmodemNames[1]), "the second file\n") << what;
            // With about one error in 20000 bytes a small file may pass without any. Among these
            // sizes only 200000 is above the limit, where some ten errors are due, so no retry at
            // all would mean the recovery was not exercised.
            if (std::find(receiver.begin(), receiver.end(), "--errors") != receiver.end() && size > 40000) {
                EXPECT_GT(sender->status().retries, 0) << what;
            }
        }
    }
}

TEST_F(Lrzsz, SzToOurZmodemReceiver) {
    // sz as it is, with CRC-16, 8 KB subpackets, every control escaped, a window (ZCRCQ)
    // and frames that wait for an answer (ZCRCW).
    const std::vector<std::vector<std::string>> senders = {
        {"sz", "-q"},       {"sz", "-q", "-o"},         {"sz", "-q", "-8"},
        {"sz", "-q", "-e"}, {"sz", "-q", "-w", "4096"}, {"sz", "-q", "-l", "2048"}};
    std::vector<std::size_t> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back(10 << 20);
    for (const auto& args : senders) {
        for (std::size_t size : sizes) {
            // The 10 MiB file runs with plain sz and with `-8`; the other variants skip it to keep
            // the test short.
            if (size == (10 << 20) && args.size() > 2 && args[2] != "-8") continue;
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string data = randomFile(size, static_cast<unsigned>(size) + 11);
            writeFile(folder / kZmodemNames[0], data);
            writeFile(folder / kZmodemNames[1], "the second file\n");
            // A copy, because `args` is used again for the next size and for the message, where
            // the file names are not wanted.
            std::vector<std::string> argv = args;
            argv.insert(argv.end(), kZmodemNames.begin(), kZmodemNames.end());
            MemorySink sink;
            auto receiver = transfer::makeReceiver(Protocol::Zmodem, sink);
            Program sz(argv, folder);
            const int exit = runAgainst(sz, *receiver);
            std::string what = std::to_string(size) + " bytes from";
            for (const auto& a : args) what += " " + a;
            EXPECT_EQ(receiver->status().state, Status::Done) << what;
            EXPECT_EQ(exit, 0) << what;
            EXPECT_EQ(sink.files[kZmodemNames[0]].size(), data.size()) << what;
            EXPECT_TRUE(sink.files[kZmodemNames[0]] == data) << what;
            EXPECT_EQ(sink.files[kZmodemNames[1]], "the second file\n") << what;
            EXPECT_FALSE(sink.abandoned) << what;
        }
    }
}

// A transfer cut in the middle goes on from where the receiver's file ends, either side
// asking for it.
TEST_F(Lrzsz, ZmodemResumesAFileTheReceiverHoldsInPart) {
    const std::string data = randomFile(300000, 5);
    {  // rz -r holds the first 100,000 bytes: our sender sends only the rest
        writeFile(folder / "file", data.substr(0, 100000));
        // Both sides are set to resume here: the sender through its last argument, rz through
        // `-r`.
        auto sender = transfer::makeSender(Protocol::Zmodem, {{"file", data, 0}}, {true});
        Program rz({"rz", "-q", "-r"}, folder);
        EXPECT_EQ(runAgainst(rz, *sender), 0);
        EXPECT_EQ(sender->status().state, Status::Done);
        // (rz goes back to the last whole KiB it holds)
        EXPECT_LT(sender->status().bytes, data.size() - 90000);
        EXPECT_TRUE(readFile(folder / "file") == data);
    }
    {  // sz -r: our receiver holds the first 123,456 bytes
        writeFile(folder / "file", data);
        HoldingSink sink;
        sink.held = data.substr(0, 123456);
        transfer::zmodem::Receiver receiver(sink);
        Program sz({"sz", "-q", "-r", "file"}, folder);
        EXPECT_EQ(runAgainst(sz, receiver), 0);
        EXPECT_EQ(receiver.status().state, Status::Done);
        EXPECT_TRUE(sink.resumeAsked);
        // Our receiver does not round down, so the count has to be exact: 300000 - 123456 = 176544
        // bytes carried by this transfer.
        EXPECT_EQ(receiver.status().bytes, data.size() - 123456);
        EXPECT_TRUE(sink.got == data);
    }
}

// A cancel from our side reaches the program, which ends, and our receiver keeps nothing
// of the file.
TEST_F(Lrzsz, ZmodemCancelFromEitherSide) {
    // 4 MiB, so that after the first 100000 bytes most of the file is still to come and the cancel
    // falls in the middle.
    const std::string data = randomFile(4 << 20, 9);
    writeFile(folder / "file", data);
    {
        MemorySink sink;
        transfer::zmodem::Receiver receiver(sink);
        Program sz({"sz", "-q", "file"}, folder);
        std::string out;
        receiver.start(nowMs(), out);
        sz.write(out);
        const std::int64_t until = nowMs() + 20000;
        while (receiver.status().done < 100000 && nowMs() < until) {
            out.clear();
            receiver.received(sz.read(10), nowMs(), out);
            sz.write(out);
        }
        // What was in `out` has been written already; without the clear it would go out a second
        // time ahead of the cancel.
        out.clear();
        receiver.cancel(out);
        sz.write(out);
        int status = 0;
        // The wait below keeps reading, because sz may be stuck writing into a full terminal and
        // would then never get to read the cancel.
        const std::int64_t gone = nowMs() + 5000;
        while (!sz.ended(&status) && nowMs() < gone) sz.read(10);
        EXPECT_TRUE(sz.ended(&status)) << "sz still runs after our cancel";
        EXPECT_EQ(receiver.status().state, Status::Cancelled);
        EXPECT_TRUE(sink.abandoned);
        EXPECT_TRUE(sink.files.empty());
    }
    {
        // rz writes into the same folder, so the source file of the first half must not be there
        // under the name it is to create.
        fs::remove(folder / "file");
        auto sender = transfer::makeSender(Protocol::Zmodem, {{"file", data, 0}});
        Program rz({"rz", "-q"}, folder);
        std::string out;
        sender->start(nowMs(), out);
        rz.write(out);
        const std::int64_t until = nowMs() + 20000;
        while (sender->status().done < 100000 && nowMs() < until) {
            out.clear();
            sender->received(rz.read(10), nowMs(), out);
            sender->more(4096, out);
            rz.write(out);
        }
        out.clear();
        sender->cancel(out);
        rz.write(out);
        int status = 0;
        const std::int64_t gone = nowMs() + 5000;
        while (!rz.ended(&status) && nowMs() < gone) rz.read(10);
        EXPECT_TRUE(rz.ended(&status)) << "rz still runs after our cancel";
        // Still the status of the call that collected rz, as the repeated ended() above leaves it
        // alone. rz must report the cancelled transfer as a failure.
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_EQ(sender->status().state, Status::Cancelled);
    }
}

// Our sender and receiver through a line that drops, damages and repeats bytes: the file
// arrives whole, or the transfer fails and nothing of it stays.
TEST(TransferLine, AFaultyLineDeliversTheFileWholeOrNothing) {
    struct Case {
        Protocol protocol;
        std::uint16_t buffer;  // ZMODEM: the receiver's buffer size
        int wholeAtLeast;      // of 6
    };
    // The XMODEM family may lose two of six transfers on this line, while ZMODEM has to bring each
    // one through, with and without a limited buffer.
    const Case cases[] = {{Protocol::Xmodem, 0, 4},
                          {Protocol::Xmodem1k, 0, 4},
                          {Protocol::Ymodem, 0, 4},
                          {Protocol::Zmodem, 0, 6},
                          {Protocol::Zmodem, 4096, 6}};
    for (const Case& c : cases) {
        int retries = 0, whole = 0;
        for (unsigned seed = 1; seed <= 6; ++seed) {
            // The lengths run from 100037 to 100222 and none is a multiple of 128, so the last
            // block is always a partial one. About 15 faults are due per 100000 bytes.
            const std::string data = randomFile(100000 + seed * 37, seed);
            auto sender = transfer::makeSender(c.protocol, {{"f.bin", data, 0}});
            MemorySink sink;
            // A buffer of 0 takes the factory's receiver; any other value builds the ZMODEM
            // receiver directly, as only its constructor takes the size.
            std::unique_ptr<transfer::Side> receiver =
                c.buffer ? std::make_unique<transfer::zmodem::Receiver>(sink, c.buffer)
                         : transfer::makeReceiver(c.protocol, sink);
            // One generator serves both directions, so the faults depend on the order of the calls
            // below as well as on the seed.
            std::mt19937 rnd(seed);
            auto faulty = [&](const std::string& bytes) {
                std::string out;
                for (char ch : bytes) {
                    // About one byte in 6,000 dropped, damaged or repeated: a noisy line.
                    const unsigned r = rnd() % 20000;
                    if (r < 1) continue;                                         // dropped
                    // Flipping a single bit always changes the byte, so a damage is never without
                    // effect.
                    if (r < 2) ch = static_cast<char>(ch ^ (1 << (rnd() % 8)));  // damaged
                    out += ch;
                    if (r >= 19999) out += ch;  // repeated
                }
                return out;
            };
            // A clock of the test's own: timeouts of many seconds pass without any real waiting.
            std::int64_t clock = 0;
            std::string toSender, toReceiver;
            receiver->start(clock, toSender);
            sender->start(clock, toReceiver);
            // The limit on turns ends a pair that would talk forever; the ASSERT after the loop
            // then reports it.
            for (int turn = 0; turn < 200000 && !(sender->status().over() && receiver->status().over()); ++turn) {
                std::string a, b;
                sender->received(faulty(toSender), clock, a);
                receiver->received(faulty(toReceiver), clock, b);
                sender->more(4096, a);
                // What a side says in this turn reaches the other in the next one, so neither
                // hears an answer to something it has not yet sent.
                toSender = b;
                toReceiver = a;
                clock += 10;
                if (a.empty() && b.empty()) {
                    clock += 1000;  // nothing said: time passes
                    // Both strings are empty at this point, so what the ticks add is all that the
                    // next turn carries. Ticking before the assignments above would lose it.
                    sender->tick(clock, toReceiver);
                    receiver->tick(clock, toSender);
                }
            }
            const std::string what = std::string(transfer::protocolName(c.protocol)) + " buffer " +
                                     std::to_string(c.buffer) + ", seed " + std::to_string(seed);
            ASSERT_TRUE(receiver->status().over()) << what;
            retries += sender->status().retries + receiver->status().retries;
            whole += receiver->status().state == Status::Done;
            if (receiver->status().state == Status::Done) {
                // Without a name in the protocol the sink was given an empty one, so the file is
                // found under that key.
                const std::string got = sink.files[transfer::carriesNames(c.protocol) ? "f.bin" : ""];
                EXPECT_TRUE(got == data) << what << ": " << got.size() << " of " << data.size();
            } else {  // a file ended whole stays; one that did not, goes
                // A transfer can fail after a file has ended, for instance when only the close of
                // the batch is lost. Such a file may stay, but then it has to be complete.
                for (const auto& [name, file] : sink.files) EXPECT_TRUE(file == data) << what;
                EXPECT_TRUE(sink.abandoned || !sink.files.empty()) << what;
            }
        }
        // If no side ever had to repeat anything, the runs above would say nothing about recovery.
        EXPECT_GT(retries, 0) << transfer::protocolName(c.protocol) << ": the line made no fault";
        EXPECT_GE(whole, c.wholeAtLeast) << transfer::protocolName(c.protocol) << ": of 6 transfers, most get through";
    }
}

// A device that leaves a ZMODEM transfer and prints its prompt again: either side ends
// with that said, and the receiver keeps nothing of the file.
TEST(TransferLine, ZmodemTextInsteadOfFramesEndsTheTransfer) {
    const std::string text = "\r\nrz: caught signal 2; exiting\r\nroot@device:~# ";
    for (bool toReceiver : {true, false}) {
        auto sender = transfer::makeSender(Protocol::Zmodem, {{"f.bin", randomFile(50000, 1), 0}});
        MemorySink sink;
        transfer::zmodem::Receiver receiver(sink);
        std::string toS, toR;
        receiver.start(0, toS);
        sender->start(0, toR);
        // Stops after at most four turns or 20000 of the 50000 bytes, so the text arrives while
        // the file is under way.
        for (int turn = 0; turn < 4 && receiver.status().done < 20000; ++turn) {
            std::string a, b;
            sender->received(toS, turn, a);
            receiver.received(toR, turn, b);
            sender->more(30000, a);
            toS = b, toR = a;
        }
        ASSERT_GT(receiver.status().done, 0u);
        std::string out;
        if (toReceiver) {
            // Its prompt, then a while later the same again and again.
            receiver.received(text, 100, out);
            EXPECT_FALSE(receiver.status().over());
            // One prompt alone does not end it, as checked above. The waiting time counted from
            // the text at 100 has to pass as well.
            receiver.tick(100 + transfer::zmodem::kWaitMs, out);
            EXPECT_EQ(receiver.status().state, Status::Failed);
            EXPECT_EQ(receiver.status().why, Status::TextInstead);
            EXPECT_TRUE(sink.abandoned);
        } else {
            // The sender needs no further wait: the text alone makes it fail at once.
            sender->received(text, 100, out);
            EXPECT_EQ(sender->status().state, Status::Failed);
            // And the receiver, a line after a line: the second is enough.
            transfer::zmodem::Receiver other(sink);
            std::string ignored;
            other.start(0, ignored);
            other.received(toR, 1, ignored);
            // The time stands still at 2, so no timeout can be what ends this receiver; only the
            // repeated text can.
            for (int i = 0; i < 300 && !other.status().over(); ++i) other.received(text, 2, ignored);
            EXPECT_EQ(other.status().why, Status::TextInstead);
            EXPECT_EQ(sender->status().why, Status::TextInstead);
        }
        // 0x18 is CAN, and a run of five of them is ZMODEM's abort sequence. `out` holds what the
        // side under test said, in either branch.
        EXPECT_NE(out.find(std::string(5, '\x18')), std::string::npos) << "the peer is told";
    }
}

}  // namespace
