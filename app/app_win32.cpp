#include "app.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/main_dialog.h"
// Last: the system's macros would rename the windows' own identifiers.
#include <windows.h>

#include "framework/win32/front_window.h"

std::string executableName() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string name(reinterpret_cast<const char16_t*>(path), n);
    name = name.substr(name.find_last_of(u"\\/") + 1);
    if (const auto dot = name.find_last_of(u'.'); dot != std::u16string::npos && dot > 0) name.erase(dot);
    return name.empty() ? std::string("vxnl48") : platform::utf16ToUtf8(name);
}

bool CVXNL48App::InitInstance() {
    // One copy per session: a mutex named after the executable. A second copy brings the
    // first one's window to the front, found by its title, and ends.
    const std::u16string name = platform::utf8ToUtf16(executableName());
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.c_str()));
    if (mutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        const std::u16string title = platform::utf8ToUtf16(res::loadString(res::IDS_APP_TITLE));
        if (HWND first = ::FindWindowW(nullptr, reinterpret_cast<const wchar_t*>(title.c_str()))) {
            if (::IsIconic(first)) ::ShowWindow(first, SW_RESTORE);
            // What the first copy waits on (its prompt, progress dialog, terminal or a
            // message box) comes to the front, and the main window with it.
            ::SetForegroundWindow(framework::windowWaitedOn(first));
        }
        ::CloseHandle(mutex);
        return false;
    }

    {
        CVXNL48Dlg dialog;
        dialog.DoModal();
        dialog.search().endProgramIfWorkerRuns();
    }
    if (mutex) ::CloseHandle(mutex);
    return false;
}
