// The time the terminal windows together spend on what arrives (taking it from their links
// and bringing it into their views), so that the event loop still turns about every frame
// however many windows stream at once: while more than one window takes arrivals, of every
// 16 ms at most 10 go to them, and the rest is left for drawing, the keyboard and the
// main window. A window streaming alone keeps its own pace. For the user-interface thread.
#pragma once

#include <chrono>

namespace ui {

class ArrivalBudget {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kFrame{16000}, kShare{10000};

    // What is left of this frame's share now: zero when it is spent, a whole frame while
    // one window alone takes arrivals.
    static std::chrono::microseconds left() {
        State& s = state();
        const Clock::time_point now = Clock::now();
        if (now - s.frameStart >= kFrame) {
            s.frameStart = now;
            s.used = {};
            s.severalBefore = s.several;
            s.several = false;
            s.first = nullptr;
        }
        if (!s.several && !s.severalBefore) return kFrame;
        return s.used < kShare ? kShare - s.used : std::chrono::microseconds{0};
    }
    // The window's work on arrivals, begun at `start`, has ended now.
    static void spentSince(Clock::time_point start, const void* window) {
        State& s = state();
        s.used += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        if (!s.first)
            s.first = window;
        else if (s.first != window)
            s.several = true;
    }

  private:
    struct State {
        Clock::time_point frameStart;
        std::chrono::microseconds used{0};
        const void* first = nullptr;  // the first window to take arrivals in this frame
        bool several = false, severalBefore = false;  // in this frame, in the one before
    };
    static State& state() {
        static State s;
        return s;
    }
};

}  // namespace ui
