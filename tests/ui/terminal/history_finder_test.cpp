// Finding off the window's thread: the match, which one it is of how many, going round the
// end; a new find drops the one that runs; nothing is told once the finder has gone.
#include "ui/terminal/history_finder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

using history::ReceiveHistory;
using ui::HistoryFinder;

namespace {

// Waits for the finder's word, as the window's thread would.
struct Told {
    std::mutex mutex;
    std::condition_variable changed;
    int times = 0;
    void tell() {
        std::lock_guard lock(mutex);
        ++times;
        changed.notify_all();
    }
    bool waitFor(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return times >= n; });
    }
};

// The finder tells a match at once and again once counted: the counted result, or none
// when the finder falls silent.
std::optional<HistoryFinder::Result> countedResult(HistoryFinder& finder, Told& told) {
    for (int n = 1; told.waitFor(n); ++n)
        if (auto r = finder.take(); r && r->counted) return r;
    return std::nullopt;
}

std::shared_ptr<const ReceiveHistory> historyOf(const std::string& bytes) {
    auto h = std::make_shared<ReceiveHistory>();
    h->append(bytes, 0);
    return h;
}

TEST(HistoryFinder, FindsWhichMatchOfHowManyGoingRoundTheEnd) {
    const auto h = historyOf("OK one\r\nok two\r\nOK three\r\nERROR\r\nOK four\r\n");
    struct Case {
        const char* name;
        HistoryFinder::Request request;
        std::optional<std::uint64_t> match;
        std::uint64_t index, count;
        bool wentRound;
    } cases[] = {
        {"the first", {{"OK", true}, 0, true}, 0, 1, 3, false},
        {"the next after the first", {{"OK", true}, 1, true}, 16, 2, 3, false},
        {"either case", {{"OK", false}, 1, true}, 8, 2, 4, false},
        {"round the end forwards", {{"OK", true}, 35, true}, 0, 1, 3, true},
        {"backwards", {{"OK", true}, 16, false}, 0, 1, 3, false},
        {"round the start backwards", {{"OK", true}, 0, false}, 33, 3, 3, true},
        {"none", {{"WARN", true}, 0, true}, std::nullopt, 0, 0, false},
    };
    for (const Case& c : cases) {
        Told told;
        HistoryFinder finder([&] { told.tell(); });
        finder.start(h, c.request);
        ASSERT_TRUE(told.waitFor(1)) << c.name;
        const auto first = finder.take();
        ASSERT_TRUE(first) << c.name;
        EXPECT_EQ(first->match, c.match) << c.name << ": the match is told before it is counted";
        const auto result = first->counted ? first : countedResult(finder, told);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->match, c.match) << c.name;
        EXPECT_EQ(result->index, c.index) << c.name;
        EXPECT_EQ(result->count, c.count) << c.name;
        EXPECT_EQ(result->wentRound, c.wentRound) << c.name;
        EXPECT_FALSE(finder.take()) << c.name << ": a result is taken once";
    }
}

TEST(HistoryFinder, ANewFindDropsTheOneThatRunsAndTheEndWaitsForNone) {
    // 64 MB with the only match at its end: each find takes a while.
    std::string bytes(64 << 20, 'a');
    bytes += "needle";
    const auto h = historyOf(bytes);
    Told told;
    {
        HistoryFinder finder([&] { told.tell(); });
        for (int i = 0; i < 20; ++i) finder.start(h, {{"aab", true}, 0, true});  // none: runs the whole way
        finder.start(h, {{"needle", true}, 0, true});
        const auto result = countedResult(finder, told);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->match, std::uint64_t(64 << 20)) << "the last find's result";
        finder.start(h, {{"aab", true}, 0, true});
        finder.stop();
        EXPECT_FALSE(finder.take());
        // A result told and not yet taken when the find is stopped (the history cleared
        // meanwhile, say) is not taken afterwards.
        const int toldBefore = told.times;
        finder.start(h, {{"needle", true}, 0, true});
        ASSERT_TRUE(told.waitFor(toldBefore + 2));
        finder.stop();
        EXPECT_FALSE(finder.take()) << "a result of a find that was stopped";
        finder.start(h, {{"aab", true}, 0, true});
    }  // the finder goes while a find runs: it stops and says nothing
    EXPECT_EQ(told.times, 4) << "each find's match, then its count";
}

}  // namespace
