// A worker thread together with its mark: the mark is set while the thread should run,
// the thread tests it, and the owner clears it, wakes the thread and joins it.
#pragma once

#include <atomic>
#include <thread>
#include <utility>

namespace links {

class ThreadMark {
  public:
    ~ThreadMark() { join(); }

    template <class Fn>
    void start(Fn&& fn) {
        join();
        set_ = true;
        thread_ = std::thread(std::forward<Fn>(fn));
    }
    bool isSet() const { return set_; }
    void clear() { set_ = false; }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool joinable() const { return thread_.joinable(); }

  private:
    std::atomic<bool> set_{false};
    std::thread thread_;
};

}  // namespace links
