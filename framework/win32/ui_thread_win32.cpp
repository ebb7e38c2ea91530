// Calls onto the user-interface thread on Win32, through a message-only window of that
// thread: a blocking call is SendMessageW (the system serves it inside any modal loop of
// the thread), a posted call is woken by PostMessageW.
#include <windows.h>

#include "framework/toolkit.h"
#include "framework/ui_thread.h"

namespace framework {

namespace {

constexpr UINT kRunSent = WM_APP + 0x3F00;    // lParam: the function to run
constexpr UINT kRunPosted = WM_APP + 0x3F01;  // the next queued call

HWND window = nullptr;  // made on the user-interface thread; lives as long as the process

LRESULT CALLBACK procedure(HWND h, UINT message, WPARAM wp, LPARAM lp) {
    if (message == kRunSent) {
        (*reinterpret_cast<const std::function<void()>*>(lp))();
        return 0;
    }
    if (message == kRunPosted) {
        bool more = false;  // each call has its own wake-up
        if (const std::function<void()> call = takeUiThreadCall(more)) call();
        return 0;
    }
    return ::DefWindowProcW(h, message, wp, lp);
}

}  // namespace

void startUiThreadWakeUps() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxUiThreadCalls";
    ::RegisterClassW(&wc);
    window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

void wakeUiThread() { ::PostMessageW(window, kRunPosted, 0, 0); }

void runOnUiThreadAndWait(const std::function<void()>& fn) {
    ::SendMessageW(window, kRunSent, 0, reinterpret_cast<LPARAM>(&fn));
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
