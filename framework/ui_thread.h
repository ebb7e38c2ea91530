// Calls from worker threads onto the user-interface thread: posted calls, and blocking
// calls for which the worker waits (a synchronous window message). Calls run in the order
// they were made, also inside nested modal runs.
#pragma once

#include <functional>
#include <type_traits>

namespace framework {

// Made on the user-interface thread before any worker starts (by the first dialog).
void startUiThreadCalls();
bool onUiThread();
// Queues fn to run on the user-interface thread; `owner` names the object it is for, so
// that forgetUiThreadCalls(owner) can drop it.
void postToUiThread(const void* owner, std::function<void()> fn);
// Runs fn on the user-interface thread and waits for it (runs it at once when called there).
void runOnUiThreadBlocking(const std::function<void()>& fn);
// Drops the queued calls for an object that is going away.
void forgetUiThreadCalls(const void* owner);
// Serves queued calls and window events for up to `ms` milliseconds.
void serveUiThreadCalls(int ms);

// Ends the program with where it was called from when a user-interface thread exists and
// this is not it: for code that is for the user-interface thread only, through
// VX_ASSERT_UI_THREAD(), which a release build leaves out.
void assertUiThread(const char* file, int line);
#ifdef NDEBUG
#define VX_ASSERT_UI_THREAD() ((void)0)
#else
#define VX_ASSERT_UI_THREAD() ::framework::assertUiThread(__FILE__, __LINE__)
#endif

template <class Fn>
auto runOnUiThread(Fn&& fn) -> std::invoke_result_t<Fn> {
    using R = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<R>) {
        runOnUiThreadBlocking(std::forward<Fn>(fn));
    } else {
        R result{};
        runOnUiThreadBlocking([&] { result = fn(); });
        return result;
    }
}

}  // namespace framework
