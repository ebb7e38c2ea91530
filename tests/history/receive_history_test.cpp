#include "history/receive_history.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

using history::Millis;
using history::ReceiveHistory;

namespace {

// Far above what 32 bits can hold, so a time shortened on its way through the history would show.
constexpr Millis kStart = 1'765'000'000'000;

// A stream as a device sends it: `total` bytes made by `next(i)`, handed over in chunks
// of `chunk` bytes, `msPerChunk` apart.
template <class Next>
void feed(ReceiveHistory& h, std::size_t total, std::size_t chunk, double msPerChunk, Next next,
          std::string* kept = nullptr) {
    std::string buffer;
    // A double, because steps such as 0.26 ms have to add up: the whole milliseconds handed to
    // append then move on about every fourth read, where an integer clock would stand still.
    double now = kStart;
    // Advances by what was really sent, as the last chunk can be shorter than `chunk`.
    for (std::size_t done = 0; done < total; done += buffer.size(), now += msPerChunk) {
        buffer.clear();
        for (std::size_t i = done; i < std::min(total, done + chunk); ++i) buffer.push_back(next(i));
        h.append(buffer, static_cast<Millis>(now));
        if (kept) *kept += buffer;
    }
}

}  // namespace

TEST(ReceiveHistory, KeepsEveryByteOnceWithinAFifthOfABytePerByteForAnyChunkSize) {
    std::mt19937 random(7);
    struct Case {
        const char* what;
        std::size_t chunk;
        double msPerChunk;
        std::function<char(std::size_t)> next;
    };
    const Case cases[] = {
        {"64-byte lines in 2048-byte reads", 2048, 0.02,
         [](std::size_t i) { return i % 64 == 63 ? '\n' : 'a' + i % 26; }},
        {"a serial line: 3 bytes a read at 115200 baud", 3, 0.26,
         [](std::size_t i) { return i % 40 == 39 ? '\n' : 'x'; }},
        {"random binary in 1-byte reads, each 1 ms apart", 1, 1, [&](std::size_t) { return char(random()); }},
        {"nothing but line breaks, each at its own millisecond", 1, 1,
         [](std::size_t i) { return i % 2 ? '\r' : '\n'; }},
        {"no line breaks in 7-byte reads 11 ms apart", 7, 11, [](std::size_t) { return 'z'; }},
    };
    for (const auto& c : cases) {
        ReceiveHistory h;
        std::string kept;
        feed(h, 8'000'000, c.chunk, c.msPerChunk, c.next, &kept);
        ASSERT_EQ(h.size(), kept.size()) << c.what;
        EXPECT_TRUE(h.bytes(0, h.size()) == kept) << c.what;
        EXPECT_LE(double(h.memoryUsed()) / double(h.size()), 1.2) << c.what;
    }
}

TEST(ReceiveHistory, LineStartsKeepTheirArrivalTimeToTheMillisecond) {
    // Lines of 20 to 40 bytes from a serial line at 115200 baud, 3 bytes a read: every line
    // start is exact, and every byte within 10 ms of its arrival.
    ReceiveHistory h;
    std::vector<Millis> arrival;
    double now = kStart;
    for (int read = 0; read < 400'000; ++read, now += 0.26) {
        const std::string bytes = read % 13 == 12  ? "a\r\n"
                                  : read % 17 == 0 ? "\rbc"
                                  : read % 19 == 5 ? "q\r\nr"
                                                   : "xyz";
        h.append(bytes, Millis(now));
        arrival.insert(arrival.end(), bytes.size(), Millis(now));
    }
    const std::string all = h.bytes(0, h.size());
    ReceiveHistory::TimeCursor cursor(h, 0);
    int lineStarts = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const bool lineStart = k == 0 || all[k - 1] == '\n' || (all[k - 1] == '\r' && all[k] != '\n');
        const Millis t = cursor.timeAt(k);
        if (lineStart) {
            ++lineStarts;
            ASSERT_EQ(t, arrival[k]) << "line start at " << k;
        } else {
            ASSERT_LE(arrival[k] - t, 9) << k;
            ASSERT_GE(arrival[k] - t, 0) << k;
        }
    }
    EXPECT_GT(lineStarts, 50'000);
    EXPECT_EQ(h.timeAt(all.size() - 1), cursor.timeAt(all.size() - 1));
}

TEST(ReceiveHistory, ZeroBytesAndAClockThatGoesBackAreKeptAsTheyCame) {
    ReceiveHistory h;
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string.
    h.append(std::string("\0a\0", 3), kStart);
    h.append(std::string("\n\0", 2), kStart - 5000);  // the system clock was set back
    EXPECT_EQ(h.bytes(0, 5), std::string("\0a\0\n\0", 5));
    EXPECT_EQ(h.timeAt(0), kStart);
    EXPECT_EQ(h.timeAt(4), kStart - 5000);
    h.clear();
    EXPECT_TRUE(h.empty());
    // After clear() offsets start again at 0, and no time from before may be carried over to the
    // new bytes.
    h.append("b", kStart + 1);
    EXPECT_EQ(h.bytes(0, 1), "b");
    EXPECT_EQ(h.timeAt(0), kStart + 1);
}

TEST(ReceiveHistory, ASnapshotIsReadOnAnotherThreadWhileTheHistoryGrowsAndIsCleared) {
    ReceiveHistory h;
    feed(h, 3'000'000, 1000, 1, [](std::size_t i) { return char('0' + i % 10); });
    // Taken before the reader starts, so both threads never use h itself at once; the reader
    // touches only the snapshot.
    auto snapshot = h.snapshot();
    std::atomic<bool> ok{true};
    std::thread reader([&] {
        std::uint64_t sum = 0, count = 0;
        snapshot->forEachSpan(0, snapshot->size(), [&](const std::uint8_t* p, std::size_t n) {
            // `count` runs on from span to span, so a span left out, repeated or out of order
            // breaks the digit pattern.
            for (std::size_t i = 0; i < n; ++i, ++count)
                if (p[i] != '0' + count % 10) ok = false;
            sum += n;
        });
        if (sum != 3'000'000) ok = false;
    });
    feed(h, 2'000'000, 777, 1, [](std::size_t) { return 'q'; });  // into the shared last block
    h.clear();
    feed(h, 1'000'000, 500, 1, [](std::size_t) { return 'r'; });
    // The reader only sets a flag and the verdict is given here, after the join, when it can no
    // longer change.
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(snapshot->size(), 3'000'000u);
}
