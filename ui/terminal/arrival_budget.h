// The time the terminal windows together spend on what arrives (taking it from their links
// and bringing it into their views), so that the event loop still turns about every frame
// however many windows stream at once: while more than one window takes arrivals, of every
// 16 ms at most 10 go to them, and the rest is left for drawing, the keyboard and the
// main window. A window streaming alone keeps its own pace. For the user-interface thread.
#pragma once

#include <chrono>

#include "framework/ui_thread.h"

namespace ui {

// The share itself, over times it is given (the tests give their own).
class ArrivalShare {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kFrame{16000}, kShare{10000};

    // What is left of this frame's share at `now`: zero when it is spent, a whole frame
    // while one window alone takes arrivals.
    std::chrono::microseconds left(Clock::time_point now) {
        if (now - frameStart_ >= kFrame) {
            frameStart_ = now;
            used_ = {};
            severalBefore_ = several_;
            several_ = false;
            first_ = nullptr;
        }
        if (!several_ && !severalBefore_) return kFrame;
        return used_ < kShare ? kShare - used_ : std::chrono::microseconds{0};
    }
    // `window`'s work on arrivals ran from `start` to `end`.
    void spent(Clock::time_point start, Clock::time_point end, const void* window) {
        used_ += std::chrono::duration_cast<std::chrono::microseconds>(end - start);
        if (!first_)
            first_ = window;
        else if (first_ != window)
            several_ = true;
    }

  private:
    Clock::time_point frameStart_;
    std::chrono::microseconds used_{0};
    const void* first_ = nullptr;                   // the first window to take arrivals in this frame
    bool several_ = false, severalBefore_ = false;  // in this frame, in the one before
};

// The one share of the program's windows, on the clock.
class ArrivalBudget {
  public:
    using Clock = ArrivalShare::Clock;

    static std::chrono::microseconds left() {
        VX_ASSERT_UI_THREAD();
        return share().left(Clock::now());
    }
    // The window's work on arrivals, begun at `start`, has ended now.
    static void spentSince(Clock::time_point start, const void* window) {
        VX_ASSERT_UI_THREAD();
        share().spent(start, Clock::now(), window);
    }

  private:
    static ArrivalShare& share() {
        static ArrivalShare s;
        return s;
    }
};

}  // namespace ui
