// The Win32 window of a dialog: the template from res/ as an in-memory dialog template,
// run by DialogBoxIndirectParamW, with the system's controls.
#pragma once

#include <windows.h>
// CDialog's members of these names are ours; the system's functions are called by their
// W names.
#undef PostMessage
#undef SetWindowText
#undef GetWindowText

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/cdialog.h"

namespace framework {

inline const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string fromWide(const wchar_t* s, std::size_t n) {
    return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}

// Whether a control is a row view whose keys are all the program's (row_view_win32.cpp).
bool rowViewTakesAllKeys(HWND h);

// The key of the dialog's (onKey) that a virtual-key code is; false for the others.
bool win32Key(UINT vk, Key& key);
UINT virtualKey(Key key);

// The window class of a row view (framework/row_view.h), registered once.
void registerRowViewClass();

// The template in the form DialogBoxIndirectParamW reads (DLGTEMPLATEEX and its items).
std::vector<std::uint8_t> win32DialogTemplate(const res::DialogTemplate& t);

class DialogWindow {
  public:
    DialogWindow(CDialog& dialog, const res::DialogTemplate& t) : dialog_(dialog), template_(t) {}

    int runModal(HWND owner);
    // Creates and shows the window without a modal run; false when it ended while
    // initialising.
    bool createModeless(HWND owner);
    HWND hwnd() const { return hwnd_.load(); }
    // Carries out a command of the dialog (as a button or a menu would).
    void command(int id) { dialog_.command(id); }
    // Null while the window does not exist (before its modal run, after its end).
    HWND control(int id) const {
        dialog_.requireControl(id);
        return hwnd() ? ::GetDlgItem(hwnd(), id) : nullptr;
    }
    void end(int code);
    // The smallest the window may be, its frame included: its template's size.
    SIZE smallestSize() const {
        RECT r{};
        if (!templateRects_.empty() || !hwnd())
            return {templateWindow_.cx, templateWindow_.cy + dialog_.shownBandsHeight()};
        ::GetWindowRect(hwnd(), &r);  // a window of fixed size
        return {r.right - r.left, r.bottom - r.top};
    }

  private:
    static INT_PTR CALLBACK procedure(HWND h, UINT message, WPARAM wp, LPARAM lp);
    INT_PTR handle(UINT message, WPARAM wp, LPARAM lp);
    BOOL initialise();

    void makeResizable();
    void layOut();

  public:
    // A band showed (taller > 0) or hid: the window's size follows.
    void bandsChanged(int taller);

  private:
    CDialog& dialog_;
    const res::DialogTemplate& template_;
    std::atomic<HWND> hwnd_{nullptr};
    // A resizable dialog: its controls' places and its sizes at the template's size.
    std::vector<std::pair<int, RECT>> templateRects_;
    SIZE templateClient_{}, templateWindow_{};
};

}  // namespace framework
