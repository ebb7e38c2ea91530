// What every toolkit shares of the calls onto the user-interface thread: the queue, in the
// order the calls were made, and the rule that the calls for an object that goes are
// dropped. A toolkit only wakes its thread to take the next call, and carries out the
// blocking call in its own way.
#include "ui_thread.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "toolkit.h"

namespace framework {

namespace {

struct Call {
    const void* owner;
    std::function<void()> fn;
};

struct CallQueue {
    std::thread::id uiThread;
    std::mutex mutex;  // guards calls
    std::deque<Call> calls;
};

CallQueue& queue() {
    static CallQueue* q = new CallQueue;  // lives as long as the process
    return *q;
}

}  // namespace

void startUiThreadCalls() {
    static const bool started = [] {
        queue().uiThread = std::this_thread::get_id();
        startUiThreadWakeUps();
        wakeUiThread();  // for calls queued before
        return true;
    }();
    (void)started;
}

bool onUiThread() { return std::this_thread::get_id() == queue().uiThread; }

void assertUiThread(const char* file, int line) {
    if (queue().uiThread == std::thread::id() || onUiThread()) return;
    std::fprintf(stderr, "%s:%d: called off the user-interface thread\n", file, line);
    std::abort();
}

void postToUiThread(const void* owner, std::function<void()> fn) {
    {
        std::lock_guard lock(queue().mutex);
        queue().calls.push_back({owner, std::move(fn)});
    }
    wakeUiThread();
}

void forgetUiThreadCalls(const void* owner) {
    std::lock_guard lock(queue().mutex);
    std::erase_if(queue().calls, [owner](const Call& c) { return c.owner == owner; });
}

std::function<void()> takeUiThreadCall(bool& more) {
    std::lock_guard lock(queue().mutex);
    more = false;
    if (queue().calls.empty()) return {};  // dropped by forgetUiThreadCalls
    std::function<void()> fn = std::move(queue().calls.front().fn);
    queue().calls.pop_front();
    more = !queue().calls.empty();
    return fn;
}

void runOnUiThreadBlocking(const std::function<void()>& fn) {
    if (onUiThread())
        fn();
    else
        runOnUiThreadAndWait(fn);
}

}  // namespace framework
