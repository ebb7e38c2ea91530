// Calls from worker threads onto the user-interface thread: posted calls, and blocking
// calls for which the worker waits (the counterpart of a synchronous window message).
//
// Calls travel through a queue of our own and wake the user-interface thread through an
// eventfd, so that no Qt object is made on one thread and freed on another and every
// hand-over is visible to thread checkers. Calls run in the order they were made, also
// inside nested modal runs.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

class QSocketNotifier;

namespace framework {

class UiDispatcher : public QObject {
    Q_OBJECT
  public:
    // The one dispatcher; made on the user-interface thread by the first dialog.
    static UiDispatcher& instance();
    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

    // Queues fn to run on the user-interface thread; `owner` names the object it is for,
    // so that forget(owner) can drop it.
    void post(const void* owner, std::function<void()> fn);
    // Runs fn on the user-interface thread and waits for it (runs it at once when called there).
    void runBlocking(const std::function<void()>& fn);
    // Drops the queued calls for an object that is going away.
    void forget(const void* owner);

  private:
    UiDispatcher();
    ~UiDispatcher() override;
    void runQueued();

    struct Call {
        const void* owner;
        std::function<void()> fn;
    };
    std::thread::id uiThread_;
    int wakeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::deque<Call> calls_;
};

template <class Fn>
auto runOnUiThread(Fn&& fn) -> std::invoke_result_t<Fn> {
    using R = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<R>) {
        UiDispatcher::instance().runBlocking(std::forward<Fn>(fn));
    } else {
        R result{};
        UiDispatcher::instance().runBlocking([&] { result = fn(); });
        return result;
    }
}

}  // namespace framework
