// Calls onto the user-interface thread on Qt. Calls travel through a queue of our own and
// wake the user-interface thread through an eventfd, so that no Qt object is made on one
// thread and freed on another and every hand-over is visible to thread checkers.
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "framework/ui_thread.h"

namespace framework {

namespace {

class UiDispatcher : public QObject {
  public:
    UiDispatcher()
        : uiThread_(std::this_thread::get_id()),
          wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
        // The wake-up only schedules the calls on a zero-time timer: a call may open a
        // nested modal run, and the event loop keeps firing timers inside it.
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t count;
            [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
            QTimer::singleShot(0, this, [this] { runQueued(); });
        });
    }
    ~UiDispatcher() override { ::close(wakeFd_); }

    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

    void post(const void* owner, std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({owner, std::move(fn)});
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }

    void forget(const void* owner) {
        std::lock_guard lock(mutex_);
        std::erase_if(calls_, [owner](const Call& c) { return c.owner == owner; });
    }

  private:
    void runQueued() {
        // One call per turn: a call may open a nested modal run, so the calls behind it are
        // scheduled before it runs, and are served inside that run.
        Call call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) return;
            call = std::move(calls_.front());
            calls_.pop_front();
            if (!calls_.empty()) QTimer::singleShot(0, this, [this] { runQueued(); });
        }
        call.fn();
    }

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

UiDispatcher& dispatcher() {
    static UiDispatcher* d = new UiDispatcher;  // lives as long as the process
    return *d;
}

}  // namespace

void startUiThreadCalls() { dispatcher(); }
bool onUiThread() { return dispatcher().onUiThread(); }
void postToUiThread(const void* owner, std::function<void()> fn) {
    dispatcher().post(owner, std::move(fn));
}
void forgetUiThreadCalls(const void* owner) { dispatcher().forget(owner); }

void runOnUiThreadBlocking(const std::function<void()>& fn) {
    if (onUiThread()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    postToUiThread(nullptr, [&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

void serveUiThreadCalls(int ms) { QCoreApplication::processEvents(QEventLoop::AllEvents, ms); }

}  // namespace framework
