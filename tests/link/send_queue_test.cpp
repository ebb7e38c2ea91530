// The send queue's pacing: pauses after each byte and each line, the pieces it writes, and
// a pause that ends at once when the queue is emptied.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "link/send_queue.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A writer that keeps each write and when it came.
struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<std::string, Clock::time_point>> writes;
    links::SendQueue::Writer writer() {
        return [this](const std::string& bytes) {
            std::lock_guard lock(mutex);
            writes.push_back({bytes, Clock::now()});
            return true;
        };
    }
    std::vector<std::string> pieces() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& w : writes) out.push_back(w.first);
        return out;
    }
    std::string all() {
        std::string out;
        for (const auto& p : pieces()) out += p;
        return out;
    }
    double msBetween(std::size_t from, std::size_t to) {
        std::lock_guard lock(mutex);
        return std::chrono::duration<double, std::milli>(writes[to].second - writes[from].second).count();
    }
};

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(milliseconds(5));
    return condition();
}

TEST(SendQueuePacing, WritesByLinesOrBytesWithThePausesAfterThem) {
    struct Case {
        const char* name;
        links::SendQueue::Pacing pacing;
        std::string bytes;
        std::vector<std::string> pieces;
        std::vector<int> pausesAfter;  // the least time (ms) from each write to the next
    } cases[] = {
        {"none: as queued", {}, "ab\r\ncd\n", {"ab\r\ncd\n"}, {}},
        {"after lines: CR LF, LF and a lone CR end lines",
         {milliseconds(0), milliseconds(20)},
         "ab\r\ncd\ne\rf",
         {"ab\r\n", "cd\n", "e\r", "f"},
         {20, 20, 20}},
        {"after bytes, and more after a line",
         {milliseconds(5), milliseconds(20)},
         "a\r\nb",
         {"a", "\r", "\n", "b"},
         {5, 5, 25}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        links::SendQueue queue(recorder.writer(), [] {});
        queue.open();
        queue.setPacing(c.pacing);
        ASSERT_TRUE(queue.push(c.bytes));
        ASSERT_TRUE(waitFor([&] { return queue.pending() == 0 && recorder.all().size() == c.bytes.size(); })) << c.name;
        EXPECT_EQ(recorder.pieces(), c.pieces) << c.name;
        for (std::size_t i = 0; i < c.pausesAfter.size(); ++i)
            EXPECT_GE(recorder.msBetween(i, i + 1), c.pausesAfter[i] - 1) << c.name << ", after piece " << i;
    }
}

// A hundred lines with a pause of 10 ms after each arrive whole, in about a second.
TEST(SendQueuePacing, AHundredLinesTenMillisecondsApartArriveWholeInAboutASecond) {
    Recorder recorder;
    links::SendQueue queue(recorder.writer(), [] {});
    queue.open();
    queue.setPacing({milliseconds(0), milliseconds(10)});
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\r\n";
    const auto start = Clock::now();
    ASSERT_TRUE(queue.push(lines));
    ASSERT_TRUE(waitFor([&] { return recorder.all() == lines; }));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(recorder.pieces().size(), 100u);
    EXPECT_GE(recorder.msBetween(0, 99), 99 * 10 - 1) << "a pause after each line";
    std::printf("100 lines 10 ms apart: %.0f ms\n", ms);
}

// Emptying the queue (a cancel) ends the pause under way: nothing more goes out.
TEST(SendQueuePacing, ACancelEndsThePausedSendAtOnce) {
    Recorder recorder;
    links::SendQueue queue(recorder.writer(), [] {});
    queue.open();
    queue.setPacing({milliseconds(0), milliseconds(10000)});
    ASSERT_TRUE(queue.push("first\nsecond\nthird\n"));
    ASSERT_TRUE(waitFor([&] { return recorder.pieces().size() == 1; }));
    queue.dropQueued();
    EXPECT_EQ(queue.pending(), 0u);
    ASSERT_TRUE(queue.push("after\n"));  // written at once: the long pause ended with the cancel
    ASSERT_TRUE(waitFor([&] { return recorder.pieces().size() == 2; }));
    EXPECT_EQ(recorder.pieces(), (std::vector<std::string>{"first\n", "after\n"}));
    const auto closing = Clock::now();
    queue.close([] {});
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - closing).count(), 5.0) << "a close ends the pause";
}

}  // namespace
