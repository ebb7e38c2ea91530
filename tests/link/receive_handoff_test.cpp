// The one-chunk hand-off between a receive thread and the window.
#include "link/receive_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace links;

TEST(ReceiveHandoff, ChunkIsTakenUpToItsFirstZeroByteAndNeverBeyondTheBuffer) {
    struct Case {
        const char* name;
        std::string chunk, taken;
    } cases[] = {
        {"plain", "abc", "abc"},
        {"first byte zero hands over nothing", std::string("\0abc", 4), ""},
        {"zero inside", std::string("ab\0cd", 5), "ab"},
        {"exactly 2048 bytes", std::string(2048, 'k'), std::string(2048, 'k')},
    };
    ReceiveHandoff h;
    for (const auto& c : cases) {
        int announced = 0;
        h.put(reinterpret_cast<const std::uint8_t*>(c.chunk.data()), c.chunk.size(),
              [&] { ++announced; });
        std::string out;
        h.take(out);
        EXPECT_EQ(out, c.taken) << c.name;
        EXPECT_EQ(announced, 1) << c.name;
        // The buffer was zeroed: a shorter chunk next carries nothing of this one.
    }
    h.put(reinterpret_cast<const std::uint8_t*>("x"), 1, [] {});
    std::string out;
    h.take(out);
    EXPECT_EQ(out, "x");
}

TEST(ReceiveHandoff, WriterWaitsUntilTheAnnouncedChunkIsTaken) {
    ReceiveHandoff h;
    std::atomic<int> announced{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i) {
            if (!h.waitUntilFree([&] { return stop.load(); })) return;
            const std::string chunk = std::to_string(i) + ";";
            h.put(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size(),
                  [&] { ++announced; });
        }
    });
    std::string all;
    int taken = 0;
    while (taken < 1000) {
        if (announced > taken) {
            h.take(all);
            ++taken;
        }
        EXPECT_LE(announced.load(), taken + 1) << "a chunk was written over one not yet taken";
    }
    writer.join();
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += std::to_string(i) + ";";
    EXPECT_EQ(all, expected);
}

TEST(ReceiveHandoff, AWaitingWriterStopsWhenAskedTo) {
    ReceiveHandoff h;
    h.put(reinterpret_cast<const std::uint8_t*>("x"), 1, [] {});
    std::atomic<bool> stop{false};
    std::atomic<bool> result{true};
    std::thread writer([&] { result = h.waitUntilFree([&] { return stop.load(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    h.wakeWriters();
    writer.join();
    EXPECT_FALSE(result);
}
