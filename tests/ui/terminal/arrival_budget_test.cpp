// The windows' share of each frame for what arrives, on a clock the test moves.
#include <gtest/gtest.h>

#include "ui/terminal/arrival_budget.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using ui::ArrivalShare;

struct ShareOnAClock {
    ArrivalShare share;
    ArrivalShare::Clock::time_point now = ArrivalShare::Clock::time_point{} + std::chrono::hours(1);
    const int a = 0, b = 0;  // two windows, by address

    // `window` works for `ms` from now, and the clock moves on by as much.
    void work(const void* window, int ms) {
        share.left(now);
        share.spent(now, now + milliseconds(ms), window);
        now += milliseconds(ms);
    }
    microseconds left() { return share.left(now); }
    void nextFrame() { now += ArrivalShare::kFrame; }
};

TEST(ArrivalBudget, AWindowAloneKeepsItsPaceHoweverLongItWorks) {
    ShareOnAClock s;
    for (int frame = 0; frame < 5; ++frame) {
        s.work(&s.a, 15);
        s.work(&s.a, 15);  // the same window again is still one window
        EXPECT_EQ(s.left(), ArrivalShare::kFrame) << frame;
        s.nextFrame();
    }
}

// The share less `ms` of work, never below nothing.
microseconds shareLess(int ms) { return std::max(microseconds(0), ArrivalShare::kShare - milliseconds(ms)); }

TEST(ArrivalBudget, SeveralWindowsShareAPartOfAnySixteenMillisecondsUntilOneIsAloneAgain) {
    static_assert(ArrivalShare::kShare > milliseconds(6) && ArrivalShare::kShare < milliseconds(10));
    ShareOnAClock s;
    s.work(&s.a, 3);
    EXPECT_EQ(s.left(), ArrivalShare::kFrame);  // none other has come yet
    s.work(&s.b, 2);
    EXPECT_EQ(s.left(), shareLess(5));  // the 3 and the 2 of the last 16 ms
    s.work(&s.a, 1);
    EXPECT_EQ(s.left(), shareLess(6));
    s.work(&s.b, 4);
    EXPECT_EQ(s.left(), microseconds(0));  // spent over its share: nothing, never negative

    // The share comes back as the work falls out of the last 16 ms, part by part.
    s.now += ArrivalShare::kFrame - milliseconds(10) + milliseconds(2);  // 2 ms of a's first 3 have gone
    EXPECT_EQ(s.left(), shareLess(8));
    s.now += milliseconds(2);
    EXPECT_EQ(s.left(), shareLess(6));
    s.now += milliseconds(10);  // nothing in the last 16 ms, two windows in the last 32: shared
    EXPECT_EQ(s.left(), ArrivalShare::kShare);
    s.work(&s.a, 6);
    EXPECT_EQ(s.left(), shareLess(6));

    // One window alone for two frames, and the pace is its own again.
    s.now += 2 * ArrivalShare::kFrame;
    s.work(&s.a, 1);
    EXPECT_EQ(s.left(), ArrivalShare::kFrame);
}

// However the work falls about a frame's edge, no 16 ms hold more than the share of it.
TEST(ArrivalBudget, NoSixteenMillisecondsHoldMoreThanTheShare) {
    ShareOnAClock s;
    s.work(&s.a, 1);
    s.work(&s.b, 1);
    s.now += milliseconds(13);  // late in the first 16 ms since the work began
    int worked = 0;
    for (int i = 0; i < 40; ++i) {  // each window works while any share is left
        if (s.left() == microseconds(0)) break;
        s.work(i % 2 ? &s.a : &s.b, 1);
        ++worked;
    }
    EXPECT_EQ(milliseconds(worked), ArrivalShare::kShare) << "a run of work as long as the share, and no more";
}

}  // namespace
