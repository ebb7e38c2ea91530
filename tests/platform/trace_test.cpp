// The trace: nothing until asked; then whole lines with their times from any thread, and
// a file it cannot write refused with the system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/system_error.h"
#include "platform/trace.h"

namespace {

namespace fs = std::filesystem;

// Checks the trace that a whole process shares: startTrace turns it on, trace and traceFailure add
// lines, and stopTrace ends it, with calls outside that span dropped. One test lets several
// threads write at once and reads the file back through this helper; the other makes starts that
// must fail and leave tracing off. The file is read in binary mode, so a stray carriage return
// stays in its line and fails the checks.
std::vector<std::string> linesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Trace, NothingUntilAskedThenWholeTimedLinesFromEveryThreadUntilItEnds) {
    const fs::path path = fs::temp_directory_path() / ("vxnl48-trace-" + std::to_string(std::random_device()()));
    EXPECT_FALSE(platform::tracing());
    platform::trace("link", "before the trace");  // goes nowhere

    ASSERT_TRUE(platform::startTrace(path.u16string()));
    EXPECT_TRUE(platform::tracing());
    // Thread numbers must stay one digit: the pattern and the index 41 below both rely on it.
    constexpr int kThreads = 8, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                platform::trace("search", "thread " + std::to_string(t) + " event " + std::to_string(i));
        });
    // Joining first puts the failure line after the threads' lines, so it can be checked as the
    // last one.
    for (auto& t : threads) t.join();
    platform::traceFailure("file", "a save to x: did not open", 0);
    platform::stopTrace();
    EXPECT_FALSE(platform::tracing());
    platform::trace("link", "after the trace");  // goes nowhere

    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach + 1));
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} search    thread \d event \d+)");
    std::vector<int> next(kThreads, 0);  // each thread's events arrive whole and in its order
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], line)) << lines[i];
        // The time and its space take 24 characters, the padded area 10 and "thread " 7, so the
        // digit stands at 24 + 10 + 7 = 41.
        const int t = lines[i][41] - '0';
        // The number must equal the thread's own count so far, so a lost, doubled or reordered
        // event fails even when the total is right.
        EXPECT_EQ(lines[i].substr(lines[i].rfind(' ') + 1), std::to_string(next[t]++)) << lines[i];
    }
    EXPECT_EQ(lines.back().substr(24), "file      a save to x: did not open");
    fs::remove(path);
}

TEST(Trace, AFileThatCannotBeWrittenIsRefusedWithItsReason) {
    const fs::path dir = fs::temp_directory_path() / ("vxnl48-trace-dir-" + std::to_string(std::random_device()()));
    fs::create_directory(dir);
    int why = -1;
    EXPECT_FALSE(platform::startTrace((dir / "no-such-folder" / "trace.log").u16string(), &why));
    EXPECT_EQ(platform::reasonOf(why), platform::FailureReason::NotFound);
    EXPECT_FALSE(platform::startTrace(dir.u16string(), &why)) << "a folder";
#ifndef _WIN32
    // A plain blocking open of a FIFO for writing waits for a reader, and none comes here, so it
    // would hang the test.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::startTrace(fifo.u16string(), &why)) << "a FIFO, never waited on";
#endif
    EXPECT_FALSE(platform::tracing());
    fs::remove_all(dir);
}

}  // namespace
