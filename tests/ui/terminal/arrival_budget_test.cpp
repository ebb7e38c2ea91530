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

TEST(ArrivalBudget, SeveralWindowsShareTenOfEachSixteenMillisecondsUntilOneIsAloneAgain) {
    ShareOnAClock s;
    s.work(&s.a, 3);
    EXPECT_EQ(s.left(), ArrivalShare::kFrame);  // none other has come yet
    s.work(&s.b, 2);
    EXPECT_EQ(s.left(), milliseconds(5));  // 10 less the 3 and the 2 of this frame
    s.work(&s.a, 4);
    EXPECT_EQ(s.left(), milliseconds(1));
    s.work(&s.b, 3);
    EXPECT_EQ(s.left(), microseconds(0));  // spent over its share: nothing, never negative

    // The frame after one with several windows is shared too, from a whole share.
    s.nextFrame();
    EXPECT_EQ(s.left(), ArrivalShare::kShare);
    s.work(&s.a, 6);
    EXPECT_EQ(s.left(), milliseconds(4));

    // A frame with one window alone, and the next is its own again.
    s.nextFrame();
    EXPECT_EQ(s.left(), ArrivalShare::kFrame);
}

TEST(ArrivalBudget, AFrameBeginsAtTheFirstAskAfterTheLastOneEnded) {
    ShareOnAClock s;
    s.work(&s.a, 1);
    s.work(&s.b, 1);
    EXPECT_EQ(s.left(), milliseconds(8));
    // Just short of a frame since it began: the same frame.
    s.now += ArrivalShare::kFrame - milliseconds(3);
    EXPECT_EQ(s.left(), milliseconds(8));
    // A frame after it began: a new one, still shared (the one before had two).
    s.now += milliseconds(1);
    EXPECT_EQ(s.left(), ArrivalShare::kShare);
}

}  // namespace
