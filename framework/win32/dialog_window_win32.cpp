#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "dialog_window.h"
#include "front_window.h"
#include "framework/toolkit.h"
#include "framework/ui_thread.h"

namespace framework {

namespace {
constexpr std::pair<Key, UINT> kKeys[] = {{Key::Return, VK_RETURN},
                                          {Key::Escape, VK_ESCAPE},
                                          {Key::F, 'F'},
                                          {Key::F3, VK_F3},
                                          {Key::A, 'A'},
                                          {Key::C, 'C'},
                                          {Key::T, 'T'},
                                          {Key::Up, VK_UP},
                                          {Key::Down, VK_DOWN},
                                          {Key::PageUp, VK_PRIOR},
                                          {Key::PageDown, VK_NEXT},
                                          {Key::Home, VK_HOME},
                                          {Key::End, VK_END},
                                          {Key::F1, VK_F1},
                                          {Key::F2, VK_F2},
                                          {Key::F4, VK_F4},
                                          {Key::F5, VK_F5},
                                          {Key::F6, VK_F6},
                                          {Key::F7, VK_F7},
                                          {Key::F8, VK_F8},
                                          {Key::F9, VK_F9},
                                          {Key::F10, VK_F10},
                                          {Key::F11, VK_F11},
                                          {Key::F12, VK_F12},
                                          {Key::Plus, VK_OEM_PLUS},
                                          {Key::Minus, VK_OEM_MINUS},
                                          {Key::Zero, '0'}};
}  // namespace

// Leaves key untouched when it returns false.
bool win32Key(UINT vk, Key& key) {
    for (const auto& [k, v] : kKeys)
        if (v == vk) {
            key = k;
            return true;
        }
    return false;
}

// Returns 0, which is no virtual-key code, for a key without a row.
UINT virtualKey(Key key) {
    for (const auto& [k, v] : kKeys)
        if (k == key) return v;
    return 0;
}

namespace {

// Centres a window over its owner, or over the work area when it has none, within the
// work area.
void centre(HWND h) {
    RECT area{}, self{}, over{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    ::GetWindowRect(h, &self);
    HWND owner = ::GetWindow(h, GW_OWNER);
    // A hidden or minimised owner has no useful place on the screen, so the work area stands in
    // for it.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &over);
    else
        over = area;
    const int w = self.right - self.left, hgt = self.bottom - self.top;
    // An owner from 200 to 1000 and a window 300 wide give 200 + (800 - 300) / 2 = 450.
    int x = over.left + ((over.right - over.left) - w) / 2;
    int y = over.top + ((over.bottom - over.top) - hgt) / 2;
    // The left limit is applied last, so it wins when the window is wider than the area: with an
    // area from 0 to 1000 and a width of 1200, min gives -200 and max brings it back to 0. The
    // same order keeps the caption reachable in y.
    x = std::max<int>(area.left, std::min<int>(x, area.right - w));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - hgt));
    ::SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A static text that would be clipped in this face gets the room it needs.
void widenStaticText(HWND dialog, HWND text, bool centred) {
    const int length = ::GetWindowTextLengthW(text);
    if (length == 0) return;
    std::wstring s(length + 1, L'\0');
    ::GetWindowTextW(text, s.data(), length + 1);
    HDC dc = ::GetDC(text);
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, 0, 0};
    ::DrawTextW(dc, s.c_str(), length, &needed, DT_CALCRECT | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(text, dc);
    RECT r{}, client{};
    ::GetWindowRect(text, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    ::GetClientRect(dialog, &client);
    const Span was{r.left, r.right - r.left};
    const Span widened = widenedStaticText(was, needed.right + 2, centred, client.right);
    if (widened == was) return;
    ::SetWindowPos(text, nullptr, widened.left, r.top, widened.width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A box of many lines without "want return" leaves Enter (and Escape) to the dialog, so
// that they end it with its default and cancel commands as in any other control.
LRESULT CALLBACK dialogKeysToDialog(HWND h, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    // The control answers first, and only its claim on the two keys is taken out afterwards, so
    // letters and arrows still work as the control wants.
    LRESULT result = ::DefSubclassProc(h, message, wp, lp);
    // lp is null when the dialog manager asks in general, and a message when it asks about one
    // key. Only the second kind can be answered per key.
    if (message == WM_GETDLGCODE && lp) {
        const auto* m = reinterpret_cast<const MSG*>(lp);
        if (m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            result &= ~(DLGC_WANTMESSAGE | DLGC_WANTALLKEYS);
    }
    return result;
}

// The dialog's own keys (onKey) in every control, before the control takes them: a key
// the dialog took is not the control's (nor is the character it would type).
bool gTookKeyChar = false;  // the key taken types a character: WM_CHAR of it is dropped
// Escape, about to be turned into IDCANCEL by the dialog manager (which asks the control
// first): the command then comes from the key, not from a click on the Cancel button.
bool gEscapeToDialog = false;
LRESULT CALLBACK dialogKeys(HWND h, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (message == WM_CHAR && gTookKeyChar) {
        gTookKeyChar = false;
        return 0;
    }
    if (rowViewTakesAllKeys(h)) return ::DefSubclassProc(h, message, wp, lp);  // a device's terminal
    if (message == WM_GETDLGCODE && lp) {
        const auto* m = reinterpret_cast<const MSG*>(lp);
        if (m->message == WM_KEYDOWN) gEscapeToDialog = m->wParam == VK_ESCAPE;
    }
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN) gEscapeToDialog = false;  // not by the dialog manager
    // F10 comes as a system key (it would open a window menu).
    if (message == WM_KEYDOWN || (message == WM_SYSKEYDOWN && wp == VK_F10)) {
        auto* dialog = reinterpret_cast<CDialog*>(ref);
        Key key{};
        if (win32Key(static_cast<UINT>(wp), key)) {
            const unsigned modifiers =
                (::GetKeyState(VK_CONTROL) < 0 ? kCtrl : 0u) | (::GetKeyState(VK_SHIFT) < 0 ? kShift : 0u);
            if (dialog->keyPressed(key, modifiers)) {
                gTookKeyChar = (modifiers & kCtrl) || key == Key::Return || key == Key::Escape;
                return 0;
            }
        }
    }
    return ::DefSubclassProc(h, message, wp, lp);
}

HMENU makeMenu(const std::vector<MenuItem>& items) {
    HMENU menu = ::CreatePopupMenu();
    for (const MenuItem& item : items) {
        const std::u16string text = item.shownText();
        if (!item.submenu.empty())
            ::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(makeMenu(item.submenu)), wide(text));
        else if (item.id == 0)
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            ::AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : 0) | (item.enabled ? 0 : MF_GRAYED),
                          static_cast<UINT_PTR>(item.id), wide(text));
    }
    return menu;
}

// A control with a menu of the program's: its menu in place of the control's own, from
// the right button, Shift+F10 and the menu key (WM_CONTEXTMENU comes for each).
LRESULT CALLBACK programMenu(HWND h, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (message != WM_CONTEXTMENU) return ::DefSubclassProc(h, message, wp, lp);
    auto* dialog = reinterpret_cast<CDialog*>(ref);
    POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    if (lp == -1) {  // from the keyboard: below the caret
        ::GetCaretPos(&at);
        at.y += 16;
        ::ClientToScreen(h, &at);
    }
    dialog->contextMenu(::GetDlgCtrlID(h), [&](const std::vector<MenuItem>& items) {
        HMENU menu = makeMenu(items);
        const int chosen = static_cast<int>(
            ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ::GetParent(h), nullptr));
        ::DestroyMenu(menu);
        return chosen;
    });
    return 0;
}

}  // namespace

// Ends the calling thread's open menu; a waiting TrackPopupMenu then returns as if nothing had
// been chosen.
void closeOpenMenu() { ::EndMenu(); }

int DialogWindow::runModal(HWND owner) {
    const std::vector<std::uint8_t> bytes = win32DialogTemplate(template_);
    ModalRun run(&dialog_);
    const INT_PTR code =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                  &DialogWindow::procedure, reinterpret_cast<LPARAM>(this));
    hwnd_ = nullptr;
    return static_cast<int>(code);
}

namespace {

// The windows made by Create. Their keys (Tab, Enter, Escape, the arrows) reach them
// through the dialog manager even while another window's modal run has the loop: a
// message filter of the thread hands them over before that run looks at them.
std::vector<HWND>& modelessWindows() {
    static std::vector<HWND> windows;
    return windows;
}

// TRUE tells the modal loop that the message is dealt with; anything else goes on along the hook
// chain, as a negative code must.
LRESULT CALLBACK modelessKeys(int code, WPARAM wp, LPARAM lp) {
    if (code >= 0 && lp) {
        MSG* m = reinterpret_cast<MSG*>(lp);
        if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST)
            for (HWND d : modelessWindows())
                if (m->hwnd == d || ::IsChild(d, m->hwnd)) {
                    // The key may close the window, and WM_DESTROY then takes it out of the list
                    // being walked. Both outcomes leave the loop at once, so the iterator isn't
                    // used again.
                    if (::IsDialogMessageW(d, m)) return TRUE;
                    break;
                }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

bool DialogWindow::createModeless(HWND owner) {
    // Installed on the first call and shared by later ones. It filters the messages of the thread
    // that made that first call.
    static const HHOOK hook = ::SetWindowsHookExW(WH_MSGFILTER, modelessKeys, nullptr, ::GetCurrentThreadId());
    (void)hook;
    const std::vector<std::uint8_t> bytes = win32DialogTemplate(template_);
    HWND h = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                          owner, &DialogWindow::procedure, reinterpret_cast<LPARAM>(this));
    // A dialog can end inside its own initialisation; its window is then destroyed before this
    // line and h names nothing.
    if (!h || !::IsWindow(h) || !dialog_.shownInRun()) return false;
    // Only a window that got through its initialisation is listed. For one that ended earlier, the
    // erase on WM_DESTROY finds nothing.
    modelessWindows().push_back(h);
    ::ShowWindow(h, SW_SHOW);
    return true;
}

INT_PTR CALLBACK DialogWindow::procedure(HWND h, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        // The pointer and hwnd_ are stored before initialise runs, because it reads hwnd_ and the
        // messages it causes must already reach handle.
        auto* self = reinterpret_cast<DialogWindow*>(lp);
        ::SetWindowLongPtrW(h, DWLP_USER, lp);
        self->hwnd_ = h;
        return self->initialise();
    }
    // Null for messages that come before WM_INITDIALOG, such as WM_SETFONT; these get the default
    // treatment.
    auto* self = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(h, DWLP_USER));
    return self ? self->handle(message, wp, lp) : FALSE;
}

BOOL DialogWindow::initialise() {
    HWND h = hwnd();
    // The controls in template order (several may have no identifier).
    HWND item = ::GetWindow(h, GW_CHILD);
    for (const auto& c : template_.controls) {
        if (!item) break;
        if (c.kind == res::ControlKind::Edit && (c.style & res::kMultiLine)) {
            ::SendMessageW(item, EM_SETLIMITTEXT, 0, 0);  // as much text as memory holds
            if (!(c.style & res::kWantReturn)) ::SetWindowSubclass(item, dialogKeysToDialog, 1, 0);
        } else if (c.kind == res::ControlKind::Edit && !(c.style & res::kPassword)) {
            ::SendMessageW(item, EM_SETLIMITTEXT, 0, 0);  // not the system's 32,767 characters
        }
        if (dialog_.hasContextMenu(c.id))
            ::SetWindowSubclass(item, programMenu, 2, reinterpret_cast<DWORD_PTR>(&dialog_));
        ::SetWindowSubclass(item, dialogKeys, 5, reinterpret_cast<DWORD_PTR>(&dialog_));
        if (c.kind == res::ControlKind::Static) widenStaticText(h, item, c.style & res::kCenter);
        if (c.kind == res::ControlKind::ListView)
            ::SendMessageW(item, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        item = ::GetWindow(item, GW_HWNDNEXT);
    }
    if (dialog_.resizable()) makeResizable();
    centre(h);
    bool focusChosen = false;
    dialog_.startRun(focusChosen);  // a dialog that ends here has called ::EndDialog
    return focusChosen ? TRUE : FALSE;
}

// A border to resize it by and maximising (by double-clicking the caption: the template
// has no system menu, so no caption buttons), never smaller than the template.
void DialogWindow::makeResizable() {
    HWND h = hwnd();
    RECT client{};
    ::GetClientRect(h, &client);
    // The client size before the frame changes; layOut measures growth against it.
    templateClient_ = {client.right, client.bottom};
    templateRects_.clear();
    for (const auto& c : template_.controls) {
        // Controls with identifier -1 can't be looked up again later, so they aren't recorded and
        // stay where they are.
        HWND item = c.id != -1 ? ::GetDlgItem(h, c.id) : nullptr;
        if (!item) continue;
        RECT r{};
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
        templateRects_.push_back({c.id, r});
    }
    std::map<int, CDialog::Rect> rects;
    for (const auto& [id, r] : templateRects_) rects[id] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    // The dialog gets the bands measured from the untouched template places, before any resizing
    // moves a control.
    dialog_.measureBands(rects);
    ::SetWindowLongW(h, GWL_STYLE, ::GetWindowLongW(h, GWL_STYLE) | WS_THICKFRAME | WS_MAXIMIZEBOX);
    // The same client area inside the thicker frame.
    RECT outer{0, 0, client.right, client.bottom};
    ::AdjustWindowRectEx(&outer, ::GetWindowLongW(h, GWL_STYLE), FALSE, ::GetWindowLongW(h, GWL_EXSTYLE));
    // Set before SetWindowPos, which can make the system ask for the smallest size and so read
    // this value. A client width of 400 with 8 pixels of frame on each side gives 416.
    templateWindow_ = {outer.right - outer.left, outer.bottom - outer.top};
    ::SetWindowPos(h, nullptr, 0, 0, templateWindow_.cx, templateWindow_.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void DialogWindow::layOut() {
    HWND h = hwnd();
    RECT client{};
    ::GetClientRect(h, &client);
    const int dx = std::max<int>(0, client.right - templateClient_.cx);
    const int dy = std::max<int>(0, client.bottom - templateClient_.cy - dialog_.shownBandsHeight());
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(templateRects_.size()));
    for (const auto& [id, r] : templateRects_) {
        const CDialog::Rect to = dialog_.anchored(id, {r.left, r.top, r.right - r.left, r.bottom - r.top}, dx, dy);
        if (moves)
            moves = ::DeferWindowPos(moves, ::GetDlgItem(h, id), nullptr, to.x, to.y, to.width, to.height,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves) ::EndDeferWindowPos(moves);
    ::InvalidateRect(h, nullptr, TRUE);
}

INT_PTR DialogWindow::handle(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_SIZE:
            if (!templateRects_.empty() && wp != SIZE_MINIMIZED) layOut();
            return FALSE;
        case WM_GETMINMAXINFO:
            if (!templateRects_.empty()) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lp);
                const SIZE least = smallestSize();
                limits->ptMinTrackSize = {least.cx, least.cy};
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            // A click, or Enter and Escape as the dialog manager turns them into commands
            // (Escape where no Cancel button is: IDCANCEL from no control).
            if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == IDCANCEL) {
                const bool escape = lp == 0 || std::exchange(gEscapeToDialog, false);
                if (escape && dialog_.keyPressed(Key::Escape, 0)) return TRUE;
            }
            if (HIWORD(wp) == BN_CLICKED) dialog_.command(LOWORD(wp));
            if (HIWORD(wp) == CBN_DROPDOWN) dialog_.dropDownOpening(LOWORD(wp));
            if (HIWORD(wp) == EN_CHANGE) dialog_.textChanged(LOWORD(wp));
            return TRUE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (n->code == NM_DBLCLK) {
                const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(lp);
                dialog_.rowActivated(static_cast<int>(n->idFrom), activate->iItem);
            }
            if (n->code == LVN_ITEMCHANGED) {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lp);
                if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
                    dialog_.selectionChanged(static_cast<int>(n->idFrom));
            }
            return FALSE;
        }
        case WM_TIMER:
            dialog_.timer(static_cast<int>(wp));
            return TRUE;
        case WM_CLOSE:
            // The window system's close request is the Cancel command.
            dialog_.command(IDCANCEL);
            return TRUE;
        case WM_DESTROY: {
            HWND gone = hwnd_.exchange(nullptr);
            if (dialog_.isModeless()) {
                std::erase(modelessWindows(), gone);
                dialog_.modelessEnded();
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// Does nothing once the window is gone. A modeless window is destroyed within the call, and code
// isn't used; EndDialog only marks a modal one, which closes when its procedure returns.
void DialogWindow::end(int code) {
    HWND h = hwnd();
    if (!h) return;
    if (dialog_.isModeless())
        ::DestroyWindow(h);
    else
        ::EndDialog(h, code);
}

// CDialog's toolkit side.

CDialog::CDialog(int templateId, CDialog* parent) : template_(res::dialogTemplate(templateId)), parent_(parent) {
    startUiThreadCalls();  // made here, on the user-interface thread
    window_ = std::make_unique<DialogWindow>(*this, template_);
}

CDialog::~CDialog() {
    // A window made by Create that is still open goes with its dialog; its end is not told.
    ended_ = nullptr;
    // DestroyWindow sends WM_DESTROY at once, while window_ and the dialog's members are still
    // there to handle it.
    if (HWND h = window_->hwnd(); h && modeless_) ::DestroyWindow(h);
    forgetUiThreadCalls(this);
}

int CDialog::DoModal() {
    // A parent without an open window counts as none: nothing is disabled, and the dialog is
    // centred in the work area.
    HWND owner = parent_ ? parent_->window_->hwnd() : nullptr;
    return window_->runModal(owner);
}

bool CDialog::Create(std::function<void(int)> ended) {
    // Set before the window is made, because the dialog can end during its initialisation and the
    // teardown has to know its kind.
    modeless_ = true;
    ended_ = std::move(ended);
    // A window of its own, owned by no other: no modal run of another window disables it.
    if (window_->createModeless(nullptr)) return true;
    modeless_ = false;
    ended_ = nullptr;
    return false;
}

void CDialog::endWindow(int code) { window_->end(code); }

// Like the other item setters, it does nothing without a window, and the value isn't kept for
// later. control() checks the identifier first in either case.
void CDialog::EnableItem(int id, bool enable) {
    if (HWND c = window_->control(id)) ::EnableWindow(c, enable);
}

bool CDialog::IsItemEnabled(int id) const {
    HWND c = window_->control(id);
    return c && ::IsWindowEnabled(c);
}

void DialogWindow::bandsChanged(int taller) {
    HWND h = hwnd();
    RECT r{};
    // A maximised window keeps its size. Otherwise the top left corner stays and the bottom edge
    // moves: 400 high with taller = 40 becomes 440, and -40 takes it back.
    if (!::IsZoomed(h) && ::GetWindowRect(h, &r))
        ::SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + taller,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Called directly because a maximised window doesn't change size and so gets no WM_SIZE, yet
    // its controls still have to make room.
    layOut();
}

void CDialog::bandsChanged(int taller) { window_->bandsChanged(taller); }

void CDialog::ShowItem(int id, bool show) {
    if (HWND c = window_->control(id)) {
        // Hiding doesn't move the focus, and keys would go on to a control nobody sees. Here 0 and
        // FALSE mean the next control in tab order.
        if (!show && ::GetFocus() == c) ::SendMessageW(window_->hwnd(), WM_NEXTDLGCTL, 0, FALSE);
        ::ShowWindow(c, show ? SW_SHOWNA : SW_HIDE);
    }
}

// Also false while the dialog itself is hidden, since the system checks the parents too.
bool CDialog::IsItemVisible(int id) const {
    HWND c = window_->control(id);
    return c && ::IsWindowVisible(c);
}

void CDialog::SetItemText(int id, std::u16string_view text) {
    // The copy supplies the closing null that a view may lack, and lives until the call returns.
    // In a single-line edit box the change comes back as EN_CHANGE, and so as textChanged.
    if (HWND c = window_->control(id)) ::SetWindowTextW(c, wide(std::u16string(text)));
}

std::u16string CDialog::GetItemText(int id) const {
    HWND c = window_->control(id);
    if (!c) return {};
    std::wstring buffer(::GetWindowTextLengthW(c) + 1, L'\0');
    // The length asked for beforehand can be larger than the text, so the result is cut to the
    // count really copied.
    const int n = ::GetWindowTextW(c, buffer.data(), static_cast<int>(buffer.size()));
    return fromWide(buffer.data(), n);
}

bool CDialog::IsDlgButtonChecked(int id) const {
    HWND c = window_->control(id);
    return c && ::SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CDialog::CheckDlgButton(int id, bool checked) {
    // BM_SETCHECK sends no click, so the dialog's command isn't called for it.
    if (HWND c = window_->control(id)) ::SendMessageW(c, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CDialog::HasFocus(int id) const {
    HWND c = window_->control(id);
    return c && ::GetFocus() == c;
}

void CDialog::GotoDlgCtrl(int id) {
    if (HWND c = window_->control(id))
        ::SendMessageW(window_->hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
}

void CDialog::SetWindowText(std::u16string_view text) {
    if (HWND h = window_->hwnd()) ::SetWindowTextW(h, wide(std::u16string(text)));
}

std::u16string CDialog::GetWindowText() const {
    HWND h = window_->hwnd();
    if (!h) return {};
    std::wstring buffer(::GetWindowTextLengthW(h) + 1, L'\0');
    const int n = ::GetWindowTextW(h, buffer.data(), static_cast<int>(buffer.size()));
    return fromWide(buffer.data(), n);
}

bool CDialog::IsWindowVisible() const {
    HWND h = window_->hwnd();
    return h && ::IsWindowVisible(h);
}

void CDialog::BringToFront() {
    HWND h = window_->hwnd();
    if (!h) return;
    // A minimised window would come to the front still minimised, so it is restored first.
    if (::IsIconic(h)) ::ShowWindow(h, SW_RESTORE);
    // The window the user has to answer first (a dialog or message box it owns), which
    // brings this one along.
    ::SetForegroundWindow(windowWaitedOn(h));
}

bool CDialog::IsWaitingOnDialog() const {
    // A modal run disables its owner.
    HWND h = window_->hwnd();
    return h && !::IsWindowEnabled(h);
}

CDialog::Rect CDialog::GetWindowRect() const {
    RECT r{};
    // All zeros when there is no window; otherwise screen coordinates.
    if (HWND h = window_->hwnd()) ::GetWindowRect(h, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void CDialog::MoveWindow(Rect r) {
    HWND h = window_->hwnd();
    if (!h) return;
    // Only the size is held to the minimum; the position is taken as given. For a dialog of fixed
    // size the minimum is its present size, so it can't shrink here.
    const Rect least = smallestWindowSize();
    ::SetWindowPos(h, nullptr, r.x, r.y, std::max(r.width, least.width), std::max(r.height, least.height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

CDialog::Rect CDialog::smallestWindowSize() const {
    const SIZE least = window_->smallestSize();
    return {0, 0, static_cast<int>(least.cx), static_cast<int>(least.cy)};
}

CDialog::Rect CDialog::workArea() const {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the structure states its size.
    info.cbSize = sizeof info;
    // Without a window, or with one off every screen, this gives the primary monitor.
    HMONITOR monitor = ::MonitorFromWindow(window_->hwnd(), MONITOR_DEFAULTTOPRIMARY);
    if (!monitor || !::GetMonitorInfoW(monitor, &info)) ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    const RECT& r = info.rcWork;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void CDialog::SetProgramIcon() {
    HWND h = window_->hwnd();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int size = ::GetSystemMetrics(metric);
        // Shared icons belong to the system, so they are never destroyed here. A size that can't
        // be loaded is skipped.
        if (HANDLE icon = ::LoadImageW(instance, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, LR_SHARED))
            ::SendMessageW(h, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

void CDialog::SetTimer(int id, int ms) {
    // The ticks come as WM_TIMER to handle and repeat until KillTimer or the window's end. Setting
    // an id that is already running restarts it with the new interval.
    if (HWND h = window_->hwnd()) ::SetTimer(h, static_cast<UINT_PTR>(id), static_cast<UINT>(ms), nullptr);
}

void CDialog::KillTimer(int id) {
    // A tick already in the queue can still arrive after this.
    if (HWND h = window_->hwnd()) ::KillTimer(h, static_cast<UINT_PTR>(id));
}

}  // namespace framework
