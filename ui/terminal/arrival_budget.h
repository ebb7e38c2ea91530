// The time the terminal windows together spend on what arrives (taking it from their links
// and bringing it into their views), so that the event loop still turns about every frame
// however many windows stream at once: while more than one window takes arrivals, of any
// 16 ms at most 8 go to them (counted over the last 16 ms, so that no run of their work is
// longer), and the rest is left for drawing, the keyboard and the main window. A window
// streaming alone keeps its own pace. For the user-interface thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>

#include "framework/ui_thread.h"

namespace ui {

// The share itself, over times it is given (the tests give their own).
class ArrivalShare {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kFrame{16000}, kShare{8000};

    // What is left of the share at `now`: kShare less the work of the last kFrame, never
    // below zero; a whole frame while one window alone has taken arrivals in the last two.
    std::chrono::microseconds left(Clock::time_point now) {
        while (!spans_.empty() && spans_.front().end <= now - 2 * kFrame) spans_.pop_front();
        const void* first = spans_.empty() ? nullptr : spans_.front().window;
        bool several = false;
        std::chrono::microseconds used{0};
        for (const Span& s : spans_) {
            several = several || s.window != first;
            if (s.end > now - kFrame)
                used += std::chrono::duration_cast<std::chrono::microseconds>(s.end - std::max(s.start, now - kFrame));
        }
        if (!several) return kFrame;
        return used < kShare ? kShare - used : std::chrono::microseconds{0};
    }
    // `window`'s work on arrivals ran from `start` to `end`.
    void spent(Clock::time_point start, Clock::time_point end, const void* window) {
        spans_.push_back({start, end, window});
    }

  private:
    struct Span {
        Clock::time_point start, end;
        const void* window;
    };
    std::deque<Span> spans_;  // of the last two frames, oldest first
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
