// The controls on Win32: SysListView32 in report view, a drop-down ComboBox, Edit.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <imm.h>

#include "dialog_window.h"

namespace framework {

namespace {

LRESULT send(HWND h, UINT message, WPARAM wp = 0, LPARAM lp = 0) { return h ? ::SendMessageW(h, message, wp, lp) : 0; }

std::u16string windowText(HWND h) {
    if (!h) return {};
    // One unit more than the length, for the terminating NUL; the result is then cut to the count
    // actually copied, which leaves the NUL out.
    std::wstring buffer(::GetWindowTextLengthW(h) + 1, L'\0');
    const int n = ::GetWindowTextW(h, buffer.data(), static_cast<int>(buffer.size()));
    return fromWide(buffer.data(), n);
}

}  // namespace

// ListView

void ListView::insertColumn(int column, std::u16string_view title, int widthPixels) {
    // A string_view need not end in NUL, but the control reads up to one, hence the copy. It has
    // to live until the message has been sent. The other setters here do the same.
    std::u16string text(title);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = const_cast<wchar_t*>(wide(text));
    c.cx = widthPixels;
    c.iSubItem = column;
    send(window_->control(id_), LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&c));
}

void ListView::fitColumn(int column) {
    // The width the rows' texts need, but never narrower than the column is.
    HWND list = window_->control(id_);
    // With a column 120 pixels wide, texts that need 80 shrink it and the old 120 is put back,
    // while texts that need 150 leave it at 150.
    const auto before = send(list, LVM_GETCOLUMNWIDTH, column);
    send(list, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE);
    if (send(list, LVM_GETCOLUMNWIDTH, column) < before) send(list, LVM_SETCOLUMNWIDTH, column, before);
}

int ListView::count() const { return static_cast<int>(send(window_->control(id_), LVM_GETITEMCOUNT)); }
void ListView::clear() { send(window_->control(id_), LVM_DELETEALLITEMS); }

// Fills the first column only; the row must exist before setText can fill the others.
void ListView::insertRow(int row, std::u16string_view firstColumn) {
    std::u16string text(firstColumn);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(wide(text));
    send(window_->control(id_), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void ListView::setText(int row, int column, std::u16string_view text) {
    std::u16string t(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(wide(t));
    send(window_->control(id_), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

std::u16string ListView::text(int row, int column) const {
    // Holds 255 characters and the NUL, so a longer cell text comes back cut.
    wchar_t buffer[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 256;
    const auto n = send(window_->control(id_), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return fromWide(buffer, static_cast<std::size_t>(n));
}

bool ListView::isSelected(int row) const {
    return send(window_->control(id_), LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED;
}

void ListView::setSelected(int row, bool selected) {
    LVITEMW item{};
    // The mask limits the change to the selection bit, so the row's focus and other states stay as
    // they are.
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    send(window_->control(id_), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// ComboBox

int ComboBox::count() const { return static_cast<int>(send(window_->control(id_), CB_GETCOUNT)); }
void ComboBox::clear() { send(window_->control(id_), CB_RESETCONTENT); }

void ComboBox::addString(std::u16string_view text) {
    std::u16string t(text);
    HWND box = window_->control(id_);
    send(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(t)));
    // The list opens as wide as its widest entry.
    HDC dc = ::GetDC(box);
    // A fresh device context has the system font, so the box's own is selected for measuring. The
    // old one goes back before the context is released.
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(send(box, WM_GETFONT)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide(t), static_cast<int>(t.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(box, dc);
    // Room for the text, both edges, the scroll bar and some slack: with edges of 2 and a scroll
    // bar of 17, a text of 200 pixels needs 200 + 4 + 17 + 8 = 229. The list only ever widens
    // here; clear() does not narrow it.
    const LRESULT needed = size.cx + 2 * ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL) + 8;
    if (needed > send(box, CB_GETDROPPEDWIDTH)) send(box, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(needed));
}

int ComboBox::currentIndex() const {
    const auto i = send(window_->control(id_), CB_GETCURSEL);
    return i == CB_ERR ? -1 : static_cast<int>(i);
}

// An index of -1 clears the selection, matching what currentIndex returns for none.
void ComboBox::setCurrentIndex(int index) { send(window_->control(id_), CB_SETCURSEL, index); }

std::u16string ComboBox::editText() const {
    HWND box = window_->control(id_);
    std::wstring buffer(static_cast<std::size_t>(::GetWindowTextLengthW(box)) + 1, L'\0');
    const int n = ::GetWindowTextW(box, buffer.data(), static_cast<int>(buffer.size()));
    return fromWide(buffer.data(), static_cast<std::size_t>(n));
}

void ComboBox::setEditText(std::u16string_view text) {
    std::u16string t(text);
    ::SetWindowTextW(window_->control(id_), wide(t));
}

std::u16string ComboBox::text(int index) const {
    HWND box = window_->control(id_);
    const auto length = send(box, CB_GETLBTEXTLEN, index);
    // The length is asked for first to size the buffer; an index past the end gives CB_ERR and so
    // an empty text.
    if (index < 0 || length == CB_ERR) return {};
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const auto n = send(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
    return n == CB_ERR ? std::u16string() : fromWide(buffer.data(), static_cast<std::size_t>(n));
}

// EditBox

std::u16string EditBox::text() const { return windowText(window_->control(id_)); }

void EditBox::setText(std::u16string_view text) {
    HWND box = window_->control(id_);
    if (!box) return;
    const std::u16string t(text);
    if (!(::GetWindowLongW(box, GWL_STYLE) & ES_MULTILINE)) {
        ::SetWindowTextW(box, wide(t));
        return;
    }
    // All of it replaced at once: a box of several lines then sets its scroll bar once,
    // where WM_SETTEXT sets it twice (under Wine some 4 ms each). The caret is left at
    // the end.
    send(box, EM_SETSEL, 0, -1);
    send(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(t)));
}

void EditBox::append(std::u16string_view text) {
    HWND box = window_->control(id_);
    const auto end = static_cast<WPARAM>(::GetWindowTextLengthW(box));
    // An empty selection at the end makes the replacement below an insertion there. It also drops
    // whatever the user had selected.
    send(box, EM_SETSEL, end, static_cast<LPARAM>(end));
    if (!text.empty()) {
        std::u16string t(text);
        send(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(t)));  // no undo
    }
    send(box, EM_SCROLLCARET);
}

// Appending nothing skips the insertion but still moves the caret to the end and scrolls it into
// sight.
void EditBox::moveCaretToEnd() { append({}); }

void EditBox::copy() { send(window_->control(id_), WM_COPY); }
void EditBox::cut() { send(window_->control(id_), WM_CUT); }
// Sent as a message, so it passes through the filter of acceptOnlyUpTo when the box has one.
void EditBox::paste() { send(window_->control(id_), WM_PASTE); }

namespace {

// Enter (the character CR) runs the command as a click would, at once, before the keys
// typed after it; Ctrl+Enter (the character LF) still breaks the line.
LRESULT CALLBACK returnRunsCommand(HWND h, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR id) {
    // The dialog manager asks here who wants a key, with the message in lp (null for a general
    // query). Claiming Enter keeps it from pressing the default button, so that it arrives below
    // as WM_CHAR.
    if (message == WM_GETDLGCODE && lp) {  // a box of one line takes Enter too
        const auto* m = reinterpret_cast<const MSG*>(lp);
        if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
            return ::DefSubclassProc(h, message, wp, lp) | DLGC_WANTMESSAGE;
    }
    if (message == WM_CHAR && wp == L'\r') {
        ::SendMessageW(::GetParent(h), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        // The character is swallowed, so no line break enters the text.
        return 0;
    }
    return ::DefSubclassProc(h, message, wp, lp);
}

}  // namespace

// The procedure and the number 3 together identify the subclass: a second call with another
// command replaces the first, and 0 takes it off. The filter of acceptOnlyUpTo has its own pair,
// so both can be on one box.
void EditBox::setReturnCommand(int id) {
    HWND box = window_->control(id_);
    if (id != 0)
        ::SetWindowSubclass(box, returnRunsCommand, 3, static_cast<DWORD_PTR>(id));
    else
        ::RemoveWindowSubclass(box, returnRunsCommand, 3);
}
void EditBox::selectAll() { send(window_->control(id_), EM_SETSEL, 0, -1); }

// Gives the end of the selection when there is one. The positions come back through pointers
// because the message's packed result holds just 16 bits for each.
int EditBox::caret() const {
    DWORD start = 0, end = 0;
    send(window_->control(id_), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

void EditBox::setCaret(int position) { send(window_->control(id_), EM_SETSEL, position, position); }

void EditBox::setInputMethodEnabled(bool enabled) {
    // A null context without flags detaches the input method from the box; IACE_DEFAULT gives the
    // box its default context back.
    if (HWND box = window_->control(id_)) ::ImmAssociateContextEx(box, nullptr, enabled ? IACE_DEFAULT : 0);
}

bool EditBox::inputMethodEnabled() const {
    HWND box = window_->control(id_);
    // A detached box has no context, so getting one is the test. A context that was got must be
    // released again.
    HIMC context = box ? ::ImmGetContext(box) : nullptr;
    if (context) ::ImmReleaseContext(box, context);
    return context != nullptr;
}

namespace {

// Drops typed and pasted characters above the box's highest accepted character.
LRESULT CALLBACK limitedEdit(HWND h, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR highest) {
    // With a highest character of 0x7F, an é (0xE9) is dropped. Backspace and other control
    // characters have low codes and pass.
    if ((message == WM_CHAR || message == WM_IME_CHAR) && wp > highest) return 0;
    // The paste is carried out here in place of the control's own. Line breaks are dropped as
    // well, so pasted lines run together, and the replacement can be undone. The clipboard keeps
    // ownership of its data, which is unlocked but not freed.
    if (message == WM_PASTE) {
        std::u16string kept;
        if (::OpenClipboard(h)) {
            if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* text = static_cast<const char16_t*>(::GlobalLock(data))) {
                    for (; *text; ++text)
                        if (*text <= highest && *text != u'\r' && *text != u'\n') kept.push_back(*text);
                    ::GlobalUnlock(data);
                }
            }
            ::CloseClipboard();
        }
        ::SendMessageW(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide(kept)));
        return 0;
    }
    return ::DefSubclassProc(h, message, wp, lp);
}

}  // namespace

// Calling it again replaces the limit, since the procedure and number are the same.
void EditBox::acceptOnlyUpTo(char16_t highest) {
    if (HWND box = window_->control(id_)) ::SetWindowSubclass(box, limitedEdit, 1, highest);
}

}  // namespace framework
