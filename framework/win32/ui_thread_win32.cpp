// Calls onto the user-interface thread on Win32, through a message-only window of that
// thread: a blocking call is SendMessageW (the system serves it inside any modal loop of
// the thread), a posted call is PostMessageW.
#include <windows.h>

#include <deque>
#include <mutex>
#include <thread>

#include "framework/ui_thread.h"

namespace framework {

namespace {

constexpr UINT kRunSent = WM_APP + 0x3F00;    // lParam: the function to run
constexpr UINT kRunPosted = WM_APP + 0x3F01;  // the next queued call

struct Call {
    const void* owner;
    std::function<void()> fn;
};

struct Dispatcher {
    HWND window = nullptr;
    std::thread::id uiThread;
    std::mutex mutex;
    std::deque<Call> calls;
};

Dispatcher& dispatcher() {
    static Dispatcher* d = new Dispatcher;  // lives as long as the process
    return *d;
}

LRESULT CALLBACK procedure(HWND h, UINT message, WPARAM wp, LPARAM lp) {
    if (message == kRunSent) {
        (*reinterpret_cast<const std::function<void()>*>(lp))();
        return 0;
    }
    if (message == kRunPosted) {
        Call call;
        {
            Dispatcher& d = dispatcher();
            std::lock_guard lock(d.mutex);
            if (d.calls.empty()) return 0;  // dropped by forgetUiThreadCalls
            call = std::move(d.calls.front());
            d.calls.pop_front();
        }
        call.fn();
        return 0;
    }
    return ::DefWindowProcW(h, message, wp, lp);
}

}  // namespace

void startUiThreadCalls() {
    Dispatcher& d = dispatcher();
    if (d.window) return;
    d.uiThread = std::this_thread::get_id();
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxUiThreadCalls";
    ::RegisterClassW(&wc);
    d.window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
}

bool onUiThread() { return std::this_thread::get_id() == dispatcher().uiThread; }

void postToUiThread(const void* owner, std::function<void()> fn) {
    Dispatcher& d = dispatcher();
    {
        std::lock_guard lock(d.mutex);
        d.calls.push_back({owner, std::move(fn)});
    }
    ::PostMessageW(d.window, kRunPosted, 0, 0);
}

void forgetUiThreadCalls(const void* owner) {
    Dispatcher& d = dispatcher();
    std::lock_guard lock(d.mutex);
    std::erase_if(d.calls, [owner](const Call& c) { return c.owner == owner; });
}

void runOnUiThreadBlocking(const std::function<void()>& fn) {
    if (onUiThread()) {
        fn();
        return;
    }
    ::SendMessageW(dispatcher().window, kRunSent, 0, reinterpret_cast<LPARAM>(&fn));
}

void serveUiThreadCalls(int ms) {
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(m.wParam));
                return;
            }
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

}  // namespace framework
