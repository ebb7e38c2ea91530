// A second start of vxnl48.exe brings the first copy's window to the front, restored if it
// was minimised, and ends without a window of its own. Runs the real program under Wine
// (windows_on_xvfb.sh). Usage: windows_second_start_tests PATH\TO\vxnl48.exe
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/utf.h"
#include "res/strings.h"

namespace {

// Starts the program twice and checks from outside, by window title, foreground window and process
// state, that the second copy hands over to the first. main fills this path before the tests run,
// and each Started launches a process from it. The test finds the first copy's window, puts a
// window of its own in front, starts the second copy and waits for its end before looking at the
// result.
std::wstring programPath;

// The UTF-16 units are copied one by one, which works because wchar_t has 16 bits on Windows.
std::wstring mainWindowTitle() {
    const std::u16string t = platform::utf8ToUtf16(res::loadString(res::IDS_APP_TITLE));
    return std::wstring(t.begin(), t.end());
}

// Owns the process and its two handles from construction to destruction, so a test that stops at a
// failed ASSERT leaves no copy running. Not to be copied: both objects would close the same
// handles.
struct Started {
    PROCESS_INFORMATION process{};
    bool ok = false;
    Started() {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // The quotes keep a path with spaces in one piece. CreateProcessW may write to its command
        // line, hence a string of its own and not a constant.
        std::wstring commandLine = L"\"" + programPath + L"\"";
        ok = ::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &si, &process);
    }
    ~Started() {
        if (!ok) return;
        // A wait of 0 ms only asks: WAIT_TIMEOUT means the process still runs and has to be ended.
        if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process.hProcess, 1);
            ::WaitForSingleObject(process.hProcess, 10000);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
};

HWND waitForWindow(const std::wstring& title, int ms) {
    // Looks every 50 ms, so 20000 gives up to 400 tries before nullptr.
    for (int waited = 0; waited < ms; waited += 50) {
        if (HWND h = ::FindWindowW(nullptr, title.c_str())) return h;
        ::Sleep(50);
    }
    return nullptr;
}

int windowsTitled(const std::wstring& title) {
    struct Count {
        std::wstring title;
        int n = 0;
    } count{title};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            // The lambda captures nothing, as a system callback requires, so the counter travels
            // through the LPARAM. EnumWindows returns only after the last call, while the counter
            // is still alive.
            auto* c = reinterpret_cast<Count*>(lp);
            wchar_t text[256] = {};
            ::GetWindowTextW(h, text, 256);
            if (c->title == text) ++c->n;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// A plain window of the test's own, to take the front from the program.
HWND otherWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    // On the loop's second pass the class is already registered; that call fails without harm and
    // the window is made from the existing class.
    wc.lpszClassName = L"VxOtherWindow";
    ::RegisterClassW(&wc);
    HWND h = ::CreateWindowExW(0, wc.lpszClassName, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                               0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    ::SetForegroundWindow(h);
    return h;
}

// Waits while dispatching this thread's messages; a plain Sleep would leave the test's own window
// unable to answer activation messages.
void pumpFor(int ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (::GetTickCount64() < end) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
        ::Sleep(10);
    }
}

}  // namespace

TEST(SecondStart, BringsTheFirstWindowForwardAndEnds) {
    const std::wstring title = mainWindowTitle();
    Started first;
    ASSERT_TRUE(first.ok);
    HWND window = waitForWindow(title, 20000);
    ASSERT_NE(window, nullptr) << "the first copy showed no window";

    for (const bool minimised : {false, true}) {
        HWND other = otherWindow();
        pumpFor(300);
        if (minimised) {
            ::ShowWindow(window, SW_MINIMIZE);
            pumpFor(300);
            ASSERT_TRUE(::IsIconic(window));
        }
        // Without this the check for the front window could pass with the second start having done
        // nothing.
        ASSERT_NE(::GetForegroundWindow(), window);

        Started second;
        ASSERT_TRUE(second.ok);
        ASSERT_EQ(::WaitForSingleObject(second.process.hProcess, 10000), WAIT_OBJECT_0)
            << "the second copy did not end";
        // Starts at 1 so that a failed query cannot pass for exit code 0.
        DWORD code = 1;
        ::GetExitCodeProcess(second.process.hProcess, &code);
        EXPECT_EQ(code, 0u);
        pumpFor(300);

        EXPECT_EQ(windowsTitled(title), 1) << "the second copy opened a window";
        EXPECT_FALSE(::IsIconic(window)) << minimised;
        DWORD owner = 0;
        ::GetWindowThreadProcessId(::GetForegroundWindow(), &owner);
        // Compares processes, not windows, so a dialog of the first copy in front also passes.
        EXPECT_EQ(owner, first.process.dwProcessId) << "the first copy's window is not in front";
        EXPECT_EQ(::WaitForSingleObject(first.process.hProcess, 0), WAIT_TIMEOUT);
        ::DestroyWindow(other);
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argc, which leaves the program's name
    // and the path.
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_second_start_tests PATH\\TO\\vxnl48.exe\n");
        return 2;
    }
    programPath = std::wstring(argv[1], argv[1] + std::strlen(argv[1]));
    // A path of the Linux side, as the test's runner gives it, is on Wine's drive Z:.
    if (programPath.starts_with(L"/")) {
        for (auto& c : programPath)
            if (c == L'/') c = L'\\';
        // For example, /tmp/vxnl48.exe becomes Z:\tmp\vxnl48.exe.
        programPath = L"Z:" + programPath;
    }
    return RUN_ALL_TESTS();
}
