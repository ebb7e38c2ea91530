// The window that a program's main window waits on, for bringing the program forward from
// this process or from a second copy of the program.
#pragma once

#include <windows.h>

namespace framework {

// While a modal run (a prompt, a progress dialog, a message box) disables the
// main window, the one window that the user can answer is the enabled, visible window of
// the same thread whose root owner is the main window. Otherwise the main window itself.
inline HWND windowWaitedOn(HWND main) {
    if (::IsWindowEnabled(main)) return main;
    struct Search {
        HWND main, found = nullptr;
    } search{main};
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(main, nullptr),
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (w == s->main || !::IsWindowVisible(w) || !::IsWindowEnabled(w) ||
                ::GetAncestor(w, GA_ROOTOWNER) != s->main)
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? search.found : main;
}

}  // namespace framework
