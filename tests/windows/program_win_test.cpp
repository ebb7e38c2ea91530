// The real vxnl48.exe under Wine, used from outside as a user would, through the windows'
// messages (windows_on_xvfb.sh --devices: two simulated devices, the first an adapter
// whose serial side is COM5): the search sequence, three terminals at once (both sides of
// the adapter and the other device), and a second start, which brings the first copy's
// window to the front, restored if it was minimised, with the dialog it waits on in front
// of it, and ends without a window of its own.
// Usage: windows_program_tests PATH\TO\vxnl48.exe
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/utf.h"
#include "res/dialog_templates.h"
#include "res/strings.h"

namespace {

std::wstring programPath;

std::wstring wideText(int stringId) {
    const std::u16string t = platform::utf8ToUtf16(res::loadString(stringId));
    return std::wstring(t.begin(), t.end());
}

std::wstring mainWindowTitle() { return wideText(res::IDS_APP_TITLE); }

struct Started {
    PROCESS_INFORMATION process{};
    bool ok = false;
    Started() {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring commandLine = L"\"" + programPath + L"\"";
        ok = ::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &process);
    }
    ~Started() {
        if (!ok) return;
        if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process.hProcess, 1);
            ::WaitForSingleObject(process.hProcess, 10000);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
};

// Waits (at most `ms`) until the condition holds.
template <class Condition>
bool waitUntil(Condition condition, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (condition()) return true;
        ::Sleep(50);
    }
    return false;
}

HWND waitForWindow(const std::wstring& title, int ms = 20000) {
    HWND h = nullptr;
    waitUntil([&] { return (h = ::FindWindowW(nullptr, title.c_str())) != nullptr; }, ms);
    return h;
}

std::wstring windowText(HWND h) {
    wchar_t text[4096] = {};
    ::SendMessageW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    return text;
}

// A click as the button reports it to its dialog.
void click(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Sends text from the terminal window.
void send(HWND terminal, const std::wstring& text) {
    ::SendMessageW(::GetDlgItem(terminal, 1009), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    click(terminal, 1002);
}

// Waits until the terminal's receive view shows the line (its window text is the rows in
// sight).
bool shows(HWND terminal, const std::wstring& line) {
    HWND received = ::GetDlgItem(terminal, 1007);
    return waitUntil([&] { return windowText(received).find(line) != std::wstring::npos; }, 10000);
}

void pumpFor(int ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (::GetTickCount64() < end) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
        ::Sleep(10);
    }
}

void key(HWND h, UINT vk) {
    ::PostMessageW(h, WM_KEYDOWN, vk, 1);
    ::PostMessageW(h, WM_KEYUP, vk, 1 | (3u << 30));
}

// Chooses the device list's row, with the keyboard, whose MAC address ends in `suffix`
// (one of the two rows), and waits until the selected-device box shows it.
void selectDevice(HWND window, const std::wstring& suffix) {
    HWND list = ::GetDlgItem(window, 1082), selected = ::GetDlgItem(window, 1088);
    ::PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
    key(list, VK_HOME);
    ASSERT_TRUE(waitUntil([&] { return windowText(selected).starts_with(L"02:00:5E:00:00:0"); })) << "no row selected";
    pumpFor(200);
    if (!windowText(selected).ends_with(suffix)) key(list, VK_DOWN);
    ASSERT_TRUE(waitUntil([&] { return windowText(selected).ends_with(suffix); }))
        << "no row ending in " << std::string(suffix.begin(), suffix.end());
}

int windowsTitled(const std::wstring& title) {
    struct Count {
        std::wstring title;
        int n = 0;
    } count{title};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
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
    wc.lpszClassName = L"VxOtherWindow";
    ::RegisterClassW(&wc);
    HWND h = ::CreateWindowExW(0, wc.lpszClassName, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, wc.hInstance, nullptr);
    ::SetForegroundWindow(h);
    return h;
}

}  // namespace

TEST(Program, SearchesListsDevicesAndPortsAndTalksOverBothLinks) {
    Started program;
    ASSERT_TRUE(program.ok);
    HWND prompt = waitForWindow(L"パスワード入力");
    ASSERT_NE(prompt, nullptr) << "no password prompt";
    click(prompt, IDOK);

    HWND window = waitForWindow(mainWindowTitle());
    ASSERT_NE(window, nullptr);
    HWND list = ::GetDlgItem(window, 1082), ports = ::GetDlgItem(window, 1032);
    ASSERT_TRUE(waitUntil([&] {
        return ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 2 && ::IsWindowEnabled(::GetDlgItem(window, 1007)) &&
               !::FindWindowW(nullptr, L"デバイスの検索");
    })) << "the search did not list both devices";
    const LRESULT com5 =
        ::SendMessageW(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"COM5"));
    ASSERT_NE(com5, CB_ERR) << "COM5 is not in the port list";

    // Connecting with no row selected: message 162 in a box captioned with the program's
    // name.
    click(window, 1007);
    HWND box = waitForWindow(L"vxnl48", 10000);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(windowText(::GetDlgItem(box, 0xFFFF)), wideText(res::IDS_SELECT_DEVICE));
    click(box, IDOK);
    EXPECT_TRUE(waitUntil([&] { return !::IsWindow(box); }, 5000));
    EXPECT_EQ(windowsTitled(L"TCP/IP通信 192.0.2.10") + windowsTitled(L"TCP/IP通信 198.51.100.20"), 0);

    // The adapter whose serial side is COM5 (its MAC address ends in 01), chosen with the
    // keyboard; its MAC address shows. Alone, it echoes what comes over TCP.
    selectDevice(window, L"01");
    click(window, 1007);  // TCP
    const std::wstring tcpTitle = L"TCP/IP通信 192.0.2.10";
    HWND tcp = waitForWindow(tcpTitle);
    ASSERT_NE(tcp, nullptr) << "no terminal window to the adapter";
    send(tcp, L"こんにちは VX-NL48\r\n");
    EXPECT_TRUE(shows(tcp, L"こんにちは VX-NL48")) << "the echo did not show";
    // Connecting again brings the same window forward.
    click(window, 1007);
    pumpFor(500);
    EXPECT_EQ(windowsTitled(tcpTitle), 1);
    EXPECT_EQ(::GetForegroundWindow(), tcp);

    // Its serial side beside it, while the TCP window stays open and the main window usable:
    // what is typed on one side comes out of the other.
    EXPECT_TRUE(::IsWindowEnabled(window));
    ::SendMessageW(ports, CB_SETCURSEL, static_cast<WPARAM>(com5), 0);
    click(window, 1008);  // serial
    HWND serial = waitForWindow(L"シリアル通信 COM5");
    ASSERT_NE(serial, nullptr) << "no serial terminal window";
    EXPECT_TRUE(::IsWindow(tcp));
    pumpFor(300);  // the adapter sees its serial side open
    send(tcp, L"AT+VER?\r\n");
    EXPECT_TRUE(shows(serial, L"AT+VER?")) << "typed on the TCP side, out of the serial side";
    send(serial, L"hello over COM5\r\n");
    EXPECT_TRUE(shows(tcp, L"hello over COM5")) << "typed on the serial side, out of the TCP side";

    // The other device in a third window.
    selectDevice(window, L"02");
    click(window, 1007);
    HWND other = waitForWindow(L"TCP/IP通信 198.51.100.20");
    ASSERT_NE(other, nullptr) << "no window to the other device";
    send(other, L"ping\r\n");
    EXPECT_TRUE(shows(other, L"ping"));

    // One ends by its 切断; the program's end ends the others.
    click(serial, 1001);
    EXPECT_TRUE(waitUntil([&] { return !::IsWindow(serial); }, 5000));
    EXPECT_TRUE(::IsWindow(tcp) && ::IsWindow(other));
    click(window, IDCANCEL);
    ASSERT_EQ(::WaitForSingleObject(program.process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(program.process.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

TEST(Program, ASecondStartBringsTheFirstWindowForwardAndEnds) {
    const std::wstring title = mainWindowTitle();
    Started first;
    ASSERT_TRUE(first.ok);
    HWND window = waitForWindow(title);
    ASSERT_NE(window, nullptr) << "the first copy showed no window";

    for (const bool minimised : {false, true}) {
        HWND other = otherWindow();
        pumpFor(300);
        if (minimised) {
            ::ShowWindow(window, SW_MINIMIZE);
            pumpFor(300);
            ASSERT_TRUE(::IsIconic(window));
        }
        ASSERT_NE(::GetForegroundWindow(), window);

        Started second;
        ASSERT_TRUE(second.ok);
        ASSERT_EQ(::WaitForSingleObject(second.process.hProcess, 10000), WAIT_OBJECT_0)
            << "the second copy did not end";
        DWORD code = 1;
        ::GetExitCodeProcess(second.process.hProcess, &code);
        EXPECT_EQ(code, 0u);
        pumpFor(300);

        EXPECT_EQ(windowsTitled(title), 1) << "the second copy opened a window";
        EXPECT_FALSE(::IsIconic(window)) << minimised;
        DWORD owner = 0;
        HWND front = ::GetForegroundWindow();
        ::GetWindowThreadProcessId(front, &owner);
        EXPECT_EQ(owner, first.process.dwProcessId) << "the first copy's window is not in front";
        // The first copy still waits on its password prompt: that is what comes forward,
        // so that the user's Enter goes to it.
        EXPECT_EQ(::GetWindow(front, GW_OWNER), window) << minimised;
        EXPECT_NE(::GetDlgItem(front, res::IDC_PASSWORD), nullptr) << minimised;
        EXPECT_EQ(::WaitForSingleObject(first.process.hProcess, 0), WAIT_TIMEOUT);
        ::DestroyWindow(other);
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_program_tests PATH\\TO\\vxnl48.exe\n");
        return 2;
    }
    programPath = std::wstring(argv[1], argv[1] + std::strlen(argv[1]));
    // A path of the Linux side, as the test's runner gives it, is on Wine's drive Z:.
    if (programPath.starts_with(L"/")) {
        for (auto& c : programPath)
            if (c == L'/') c = L'\\';
        programPath = L"Z:" + programPath;
    }
    return RUN_ALL_TESTS();
}
