#include "ui_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>

namespace framework {

UiDispatcher& UiDispatcher::instance() {
    static UiDispatcher* dispatcher = new UiDispatcher;  // lives as long as the process
    return *dispatcher;
}

UiDispatcher::UiDispatcher()
    : uiThread_(std::this_thread::get_id()), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    // The wake-up only schedules the calls on a zero-time timer: a call may open a nested
    // modal run, and the event loop keeps firing timers inside it.
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        std::uint64_t count;
        [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
        QTimer::singleShot(0, this, [this] { runQueued(); });
    });
}

UiDispatcher::~UiDispatcher() { ::close(wakeFd_); }

void UiDispatcher::post(const void* owner, std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({owner, std::move(fn)});
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void UiDispatcher::runBlocking(const std::function<void()>& fn) {
    if (onUiThread()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    post(nullptr, [&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

void UiDispatcher::forget(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(calls_, [owner](const Call& c) { return c.owner == owner; });
}

void UiDispatcher::runQueued() {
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

}  // namespace framework
