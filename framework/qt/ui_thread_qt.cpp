// Calls onto the user-interface thread on Qt: an eventfd wakes the thread, so that no Qt
// object is made on one thread and freed on another and every hand-over is visible to
// thread checkers.
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "framework/toolkit.h"
#include "framework/ui_thread.h"

namespace framework {

namespace {

class Waker : public QObject {
  public:
    Waker() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        auto* notifier = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
        // The wake-up only schedules the calls on a zero-time timer: a call may open a
        // nested modal run, and the event loop keeps firing timers inside it.
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t count;
            [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
            QTimer::singleShot(0, this, [this] { runNext(); });
        });
    }
    ~Waker() override { ::close(wakeFd_); }

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }

  private:
    void runNext() {
        // One call per turn: a call may open a nested modal run, so the calls behind it are
        // scheduled before it runs, and are served inside that run.
        bool more = false;
        const std::function<void()> call = takeUiThreadCall(more);
        if (more) QTimer::singleShot(0, this, [this] { runNext(); });
        if (call) call();
    }

    int wakeFd_ = -1;
};

Waker* waker = nullptr;  // made on the user-interface thread; lives as long as the process

}  // namespace

void startUiThreadWakeUps() { waker = new Waker; }
void wakeUiThread() {
    if (waker) waker->wake();  // before the start, the start wakes the thread
}

void runOnUiThreadAndWait(const std::function<void()>& fn) {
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
