// The hand-off between a receive thread and the window: a queue of chunks.
#include "link/receive_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace links;

namespace {
// Exercises a queue that one thread fills and another empties, checking that bytes come out
// complete and in order and that a writer can wait for a backlog to shrink. `put` passes a
// string's bytes with a callback that announces the chunk. The tests go from a single thread to a
// writer running against a taker, using both forms of take: one chunk into a string, or several
// into a vector.
void put(ReceiveHandoff& h, const std::string& chunk, const std::function<void()>& announce) {
    h.put(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size(), announce);
}
}  // namespace

TEST(ReceiveHandoff, ChunksAreTakenExactlyAsPutZeroBytesIncluded) {
    // The explicit lengths matter: built from a plain literal, a string would end at its first
    // zero byte.
    const std::string cases[] = {
        "abc", std::string("\0abc", 4), std::string("ab\0cd", 5), std::string(2048, 'k'), std::string(3, '\0'),
    };
    ReceiveHandoff h;
    int announced = 0;
    for (const auto& chunk : cases) put(h, chunk, [&] { ++announced; });
    EXPECT_EQ(announced, 5) << "one announcement per chunk";
    for (const auto& chunk : cases) {
        std::string out;
        EXPECT_TRUE(h.take(out));
        EXPECT_EQ(out, chunk);
    }
    std::string out;
    EXPECT_FALSE(h.take(out)) << "nothing left";
}

TEST(ReceiveHandoff, AWriterNeverWaitsForTheWindowAndNothingIsLost) {
    ReceiveHandoff h;
    std::atomic<int> announced{0};
    std::thread writer([&] {
        for (int i = 0; i < 10000; ++i) put(h, std::to_string(i) + ";", [&] { ++announced; });
    });
    writer.join();  // the window took nothing meanwhile
    EXPECT_EQ(announced, 10000);
    std::string all, expected;
    // take appends to its string, so the loop needs no body to join the chunks.
    while (h.take(all)) {
    }
    for (int i = 0; i < 10000; ++i) expected += std::to_string(i) + ";";
    EXPECT_EQ(all, expected);
}

TEST(ReceiveHandoff, ABacklogWaitEndsWhenTheWindowCatchesUpOrTheWriterIsStopped) {
    ReceiveHandoff h;
    put(h, std::string(100, 'x'), [] {});
    // 100 bytes are not over a limit of 100. Nothing else is running that could end a wait here.
    EXPECT_TRUE(h.waitWhileBacklogOver(100, [] { return false; })) << "at the limit: no wait";

    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_TRUE(h.waitWhileBacklogOver(50, [] { return false; }));
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done) << "waits while the window lags";
    std::string out;
    // Taking the only chunk brings the backlog from 100 to 0, under the limit of 50, which
    // releases the writer.
    h.take(out);
    writer.join();

    put(h, std::string(100, 'y'), [] {});
    std::atomic<bool> stop{false};
    // Starts as true, so the false checked at the end can only come from the stopped wait.
    std::atomic<bool> result{true};
    std::thread stopped([&] { result = h.waitWhileBacklogOver(50, [&] { return stop.load(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The flag is raised before the wake, so a woken writer finds the stop condition already true.
    stop = true;
    h.wakeWriters();
    stopped.join();
    EXPECT_FALSE(result);
}

// Several chunks under one lock: at most the bytes asked (one chunk at least), oldest
// first, each whole with its time, while the ring wraps round and grows under a writer.
TEST(ReceiveHandoff, SeveralChunksAreTakenAtOnceWholeAndInOrder) {
    ReceiveHandoff h;
    std::vector<ReceiveHandoff::Chunk> into;
    for (int i = 0; i < 10; ++i) put(h, std::string(100, char('a' + i)), [] {});
    struct Case {
        std::size_t mostBytes, expected;
        // Each take continues where the last ended. 250 bytes fit a and b, as c would make 300; 0
        // still gives c; 100 fits d exactly; the large limit takes the remaining six, e to j, and
        // then nothing.
        char first;
    } cases[] = {{250, 2, 'a'}, {0, 1, 'c'}, {100, 1, 'd'}, {1 << 20, 6, 'e'}, {1 << 20, 0, 0}};
    for (const Case& c : cases) {
        const std::size_t n = h.take(into, c.mostBytes);
        ASSERT_EQ(n, c.expected) << c.mostBytes;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(into[i].bytes, std::string(100, char(c.first + i)));
            EXPECT_GT(into[i].arrived, 0);
        }
    }

    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += std::to_string(i) + (i % 7 == 0 ? std::string(1, '\0') : ";");
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) put(h, std::to_string(i) + (i % 7 == 0 ? std::string(1, '\0') : ";"), [] {});
    });
    std::string all;
    for (int takes = 0; all.size() < expected.size(); ++takes) {
        // Alternates a limit of 0, which yields a single chunk, with 64, which can yield several
        // of these short ones.
        const std::size_t n = h.take(into, takes % 3 == 0 ? 0 : 64);
        // Only the first n entries belong to this take; the vector is reused and may hold older
        // ones behind them.
        for (std::size_t i = 0; i < n; ++i) all += into[i].bytes;
        if (n == 0) std::this_thread::yield();
        if (takes % 5 == 0) h.take(all);  // one at a time between
    }
    writer.join();
    EXPECT_EQ(all, expected);
    EXPECT_EQ(h.take(into, 1 << 20), 0u);
}
