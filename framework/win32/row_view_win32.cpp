// The Win32 side of a row view (framework/row_view.h): a window class of our own that
// draws the rows in sight from its source, with its own scroll bars, keys, mouse and
// selection.
#include <windows.h>
// after windows.h
#include <windowsx.h>
#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <vector>

#include "dialog_window.h"
#include "framework/row_view.h"

namespace framework {

namespace {

constexpr const wchar_t* kClassName = L"VxRowView";
// Bar positions are ints while rows are counted in 64 bits, so a longer range is divided by
// barScale to fit.
constexpr std::uint64_t kLongestBar = 1u << 30;  // the scroll bar's steps, at most
constexpr UINT_PTR kBarsTimer = 1;
constexpr UINT kBarsDelayMs = 200;

struct State {
    HWND hwnd = nullptr;
    const RowSource* source = nullptr;
    HFONT font = nullptr;
    HFONT dialogFont = nullptr;  // the dialog's, whose size is the view's own
    RowFont chosen;              // as set (empty: the view's own)
    int zoom = 0;                // points on top of it
    HFONT faces[32] = {};        // the font with each look of RowStyle (bold, italic, ...), made when asked
    int lineHeight = 16, charWidth = 8;
    std::uint64_t top = 0, barScale = 1;
    int xOffset = 0;  // pixels scrolled across
    bool follow = true;
    RowPoint anchor, caret;
    bool dragging = false;
    std::function<void()> copy, resized;
    std::function<bool(const KeyPress&)> keySink;  // set: every key is the program's
    bool dropChar = false;                         // the key the sink took types a character: not again
    char16_t highSurrogate = 0;                    // of a character typed in two WM_CHAR
    std::u16string note;
    std::u16string progress;                          // the progress note, drawn while not empty
    std::uint64_t seen = 0;                           // the rows there were when the view last followed the end
    SCROLLINFO vertical{}, horizontal{};              // as the bars are to be
    bool verticalDue = false, horizontalDue = false;  // not yet given to the bar, which kBarsTimer does
    UINT barsTimerMs = 0;                             // kBarsTimer's delay while it is set, 0 when not set
    int widest = 0;                                   // pixels: the widest row shown since the rows were all anew
    std::uint64_t counted = 0;                        // the rows there were at the last change

    std::uint64_t count() const { return source ? source->rowCount() : 0; }
    // With 100 rows seen, a view scrolled up shows the note once the count reaches 101.
    bool showsNote() const { return !follow && count() > seen && !note.empty(); }
    int inSight() const {
        RECT r;
        ::GetClientRect(hwnd, &r);
        // Whole rows: 100 pixels at 16 a row give 6. Never less than 1, so that paging moves even
        // in a view lower than one row.
        return std::max(1, static_cast<int>(r.bottom - r.top) / lineHeight);
    }
    int width() const {
        RECT r;
        ::GetClientRect(hwnd, &r);
        return static_cast<int>(r.right - r.left);
    }
    // The highest row that top may take: 94 for 100 rows with 6 in sight, and 0 when all the rows
    // fit.
    std::uint64_t lastTop() const {
        const std::uint64_t n = count(), sight = static_cast<std::uint64_t>(inSight());
        return n > sight ? n - sight : 0;
    }
    std::vector<std::u16string> rows(std::uint64_t first, std::size_t n) const {
        return source ? source->rows(first, n) : std::vector<std::u16string>{};
    }
    std::size_t rowLength(std::uint64_t row) const {
        const auto r = rows(row, 1);
        return r.empty() ? 0 : r[0].size();
    }
};

// Null until WM_NCCREATE has stored the state and again after WM_NCDESTROY; a few messages reach a
// window before WM_NCCREATE.
State* stateOf(HWND h) { return reinterpret_cast<State*>(::GetWindowLongPtrW(h, GWLP_USERDATA)); }

// The width in pixels of the first `columns` units of the text; a column past the end gives the
// whole width. The cast holds because wchar_t has 16 bits on Windows.
int textWidth(HDC dc, const std::u16string& text, std::size_t columns) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                            static_cast<int>(std::min(columns, text.size())), &size);
    return static_cast<int>(size.cx);
}

// Where each character of the text ends, in pixels from its start, from one measure.
std::vector<INT> characterEnds(HDC dc, const std::u16string& text) {
    std::vector<INT> ends(text.size());
    SIZE size{};
    if (!text.empty())
        ::GetTextExtentExPointW(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), 0,
                                nullptr, ends.data(), &size);
    return ends;
}

// The cells of the face a text takes: two for a character of the wide scripts (CJK,
// kana, full-width forms), one for the others (half-width katakana among them).
int cellsOf(const std::u16string& text) {
    int cells = 0;
    for (char16_t c : text)
        cells += (c >= 0x1100 && !(c >= 0xFF61 && c <= 0xFF9F) && !(c >= 0xD800 && c <= 0xDBFF)) ? 2 : 1;
    return cells;
}

// Keeps what a scroll bar is to show, to be given to it when kBarsTimer comes; whether it
// changed.
bool setBar(SCROLLINFO info, SCROLLINFO& was, bool& due) {
    if (was.cbSize && was.nMin == info.nMin && was.nMax == info.nMax && was.nPage == info.nPage &&
        was.nPos == info.nPos)
        return false;
    was = info;
    due = true;
    return true;
}

// Sets kBarsTimer to come within `ms`, unless it comes sooner already.
void barsWithin(State& s, UINT ms) {
    if (s.barsTimerMs != 0 && s.barsTimerMs <= ms) return;
    s.barsTimerMs = std::max<UINT>(ms, USER_TIMER_MINIMUM);
    ::SetTimer(s.hwnd, kBarsTimer, s.barsTimerMs, nullptr);
}

// kBarsTimer: one bar is given what it is to show, and drawn (under Wine drawing a bar
// costs some 5 ms: one a turn of the event loop keeps each turn short); the other, if due
// too, on the next turn.
void drawDueBar(State& s) {
    ::KillTimer(s.hwnd, kBarsTimer);
    s.barsTimerMs = 0;
    if (s.verticalDue) {
        s.verticalDue = false;
        ::SetScrollInfo(s.hwnd, SB_VERT, &s.vertical, TRUE);
    } else if (s.horizontalDue) {
        s.horizontalDue = false;
        ::SetScrollInfo(s.hwnd, SB_HORZ, &s.horizontal, TRUE);
    }
    if (s.verticalDue || s.horizontalDue) barsWithin(s, 0);
}

void updateBars(State& s, bool arriving = false) {
    const std::uint64_t last = s.lastTop();
    s.barScale = std::max<std::uint64_t>(1, (last + kLongestBar - 1) / kLongestBar);
    SCROLLINFO v{};
    v.cbSize = sizeof v;
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    const std::uint64_t sight = static_cast<std::uint64_t>(s.inSight());
    v.nMin = 0;
    v.nMax = static_cast<int>((last + sight) / s.barScale) - 1;
    v.nPage = static_cast<UINT>(std::max<std::uint64_t>(1, sight / s.barScale));
    v.nPos = static_cast<int>(s.top / s.barScale);
    bool changed = setBar(v, s.vertical, s.verticalDue);
    // As wide as the widest row shown since the rows were last all anew, reckoned in the
    // face's cells (measuring the text itself is slow under Wine, and this runs with every
    // showing). Kept, not found from the rows in sight alone: the bar takes a row, and a
    // wide row that left sight as the bar showed would hide it again, and so on for ever.
    for (const std::u16string& row : s.rows(s.top, static_cast<std::size_t>(s.inSight())))
        s.widest = std::max(s.widest, cellsOf(row) * s.charWidth);
    const int widest = s.widest;
    SCROLLINFO h{};
    h.cbSize = sizeof h;
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    h.nMin = 0;
    h.nMax = widest + 4;
    h.nPage = static_cast<UINT>(s.width());
    s.xOffset = std::clamp(s.xOffset, 0, std::max(0, widest + 4 - s.width()));
    h.nPos = s.xOffset;
    changed = setBar(h, s.horizontal, s.horizontalDue) || changed;
    // The bars are given what they show on a later turn, not here: at once after what the
    // user did, at most every kBarsDelayMs as rows arrive (they may be added fifty times a
    // second).
    if (changed) barsWithin(s, arriving ? kBarsDelayMs : 0);
}

// The rows or the view's size changed (`arriving`: rows were added; `anew`: all of them).
void changed(State& s, bool arriving = false, bool anew = false) {
    if (anew || s.count() < s.counted) s.widest = 0;
    s.counted = s.count();
    s.top = s.follow ? s.lastTop() : std::min(s.top, s.lastTop());
    if (s.follow) s.seen = s.count();
    updateBars(s, arriving);
    ::InvalidateRect(s.hwnd, nullptr, TRUE);
}

// The one way to scroll to a given row: it clamps the row, so callers may pass one past the end,
// and it settles whether the view follows the end from where it lands.
void scrollRowsTo(State& s, std::uint64_t row) {
    s.top = std::min(row, s.lastTop());
    s.follow = s.top == s.lastTop();
    updateBars(s);
    ::InvalidateRect(s.hwnd, nullptr, TRUE);
}

RowPoint pointAt(State& s, int x, int y) {
    const std::uint64_t n = s.count();
    if (n == 0) return {};
    const std::uint64_t row = std::min(n - 1, s.top + static_cast<std::uint64_t>(std::max(0, y) / s.lineHeight));
    const auto rows = s.rows(row, 1);
    if (rows.empty()) return {row, 0};
    const std::u16string& text = rows[0];
    HDC dc = ::GetDC(s.hwnd);
    HGDIOBJ old = ::SelectObject(dc, s.font);
    const int at = x - RowView::kLeftMargin + s.xOffset;
    const std::vector<INT> ends = characterEnds(dc, text);  // measured once for the whole row
    ::SelectObject(dc, old);
    ::ReleaseDC(s.hwnd, dc);
    std::size_t column = 0;
    while (column < text.size()) {
        const int left = column == 0 ? 0 : ends[column - 1], right = ends[column];
        if (at < (left + right) / 2) break;
        ++column;
    }
    return {row, column};
}

// Puts the caret at a point and scrolls it into sight. With `extend` the anchor stays, so the
// selection grows or shrinks; without it the selection collapses to the caret.
void moveCaret(State& s, RowPoint to, bool extend) {
    s.caret = to;
    if (!extend) s.anchor = to;
    // The view scrolls no further than needed: with top 10 and 6 rows in sight, a caret on row 20
    // moves top to 15, which puts row 20 at the bottom.
    const auto sight = static_cast<std::uint64_t>(s.inSight());
    if (s.caret.row < s.top)
        scrollRowsTo(s, s.caret.row);
    else if (s.caret.row >= s.top + sight)
        scrollRowsTo(s, s.caret.row - sight + 1);
    ::InvalidateRect(s.hwnd, nullptr, TRUE);
}

void dropFaces(State& s) {
    for (HFONT& face : s.faces)
        if (face) ::DeleteObject(face), face = nullptr;
}

// The view's font with a style's look (faint is a colour, not a face).
HFONT faceFor(State& s, std::uint8_t look) {
    look &= static_cast<std::uint8_t>(~RowStyle::Faint) & 31;
    if (look == 0) return s.font;
    if (!s.faces[look]) {
        LOGFONTW f{};
        ::GetObjectW(s.font, sizeof f, &f);
        if (look & RowStyle::Bold) f.lfWeight = FW_BOLD;
        f.lfItalic = (look & RowStyle::Italic) != 0;
        f.lfUnderline = (look & RowStyle::Underline) != 0;
        f.lfStrikeOut = (look & RowStyle::Strike) != 0;
        s.faces[look] = ::CreateFontIndirectW(&f);
    }
    return s.faces[look];
}

COLORREF colourOf(std::uint32_t c) {
    if (c == RowStyle::kText) return ::GetSysColor(COLOR_WINDOWTEXT);
    if (c == RowStyle::kBackground) return ::GetSysColor(COLOR_WINDOW);
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

COLORREF faded(COLORREF c, COLORREF towards) {
    return RGB((GetRValue(c) + GetRValue(towards)) / 2, (GetGValue(c) + GetGValue(towards)) / 2,
               (GetBValue(c) + GetBValue(towards)) / 2);
}

void paint(State& s) {
    PAINTSTRUCT ps;
    HDC window = ::BeginPaint(s.hwnd, &ps);
    RECT client;
    ::GetClientRect(s.hwnd, &client);
    // Drawn off the screen and put on it at once: one transfer to the display (under Wine,
    // one request to the X server rather than one for each row).
    HDC dc = ::CreateCompatibleDC(window);
    HBITMAP picture = ::CreateCompatibleBitmap(window, std::max<int>(1, client.right), std::max<int>(1, client.bottom));
    HGDIOBJ oldPicture = ::SelectObject(dc, picture);
    HGDIOBJ old = ::SelectObject(dc, s.font);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    const auto [from, to] = std::minmax(s.anchor, s.caret);
    const int x0 = RowView::kLeftMargin - s.xOffset;
    const auto rows = s.rows(s.top, static_cast<std::size_t>(s.inSight() + 1));
    const auto marks = s.source ? s.source->marks(s.top, rows.size()) : std::vector<RowMark>{};
    const auto styles = s.source ? s.source->styles(s.top, rows.size()) : std::vector<RowStyle>{};
    auto style = styles.begin();
    HBRUSH markBrush = ::CreateSolidBrush(RGB(255, 225, 80));
    ::SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint64_t row = s.top + i;
        const int y = static_cast<int>(i) * s.lineHeight;
        const std::u16string& text = rows[i];
        // Where each character of a marked row ends, measured once for the row.
        std::vector<INT> ends;
        auto at = [&ends, &text](std::size_t column) {
            column = std::min(column, text.size());
            return column == 0 ? 0 : static_cast<int>(ends[column - 1]);
        };
        while (style != styles.end() && style->row < row) ++style;
        const auto rowStyles = style;
        while (style != styles.end() && style->row == row) ++style;
        if (rowStyles != style && ends.empty()) ends = characterEnds(dc, text);
        for (auto st = rowStyles; st != style; ++st)
            if (st->background != RowStyle::kBackground) {
                RECT r{x0 + at(st->from), y, x0 + at(st->to), y + s.lineHeight};
                HBRUSH brush = ::CreateSolidBrush(colourOf(st->background));
                ::FillRect(dc, &r, brush);
                ::DeleteObject(brush);
            }
        for (const RowMark& m : marks)
            if (m.row == row) {
                if (ends.empty()) ends = characterEnds(dc, text);
                const int left = at(m.from), right = at(m.to);
                RECT r{x0 + left, y, x0 + std::max(right, left + 2), y + s.lineHeight};
                ::FillRect(dc, &r, markBrush);
            }
        RECT selected{};  // the part selected, in the system's colours for a selection
        if (from < to && row >= from.row && row <= to.row) {
            const int left = row == from.row ? textWidth(dc, text, from.column) : 0;
            const int right =
                row == to.row ? textWidth(dc, text, to.column) : textWidth(dc, text, text.size()) + s.charWidth;
            selected = RECT{x0 + left, y, x0 + right, y + s.lineHeight};
            ::FillRect(dc, &selected, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        auto selectedText = [&] {
            if (selected.right <= selected.left) return;
            HRGN clip = ::CreateRectRgnIndirect(&selected);
            ::SelectClipRgn(dc, clip);
            ::FillRect(dc, &selected, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            ::TextOutW(dc, x0, y, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
            ::SelectClipRgn(dc, nullptr);
            ::DeleteObject(clip);
        };
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        if (rowStyles == style) {
            ::TextOutW(dc, x0, y, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
            selectedText();
            continue;
        }
        // Styled: the plain parts and each styled part, each character where the plain face
        // puts it (a bold face may be wider).
        std::vector<INT> advances;
        auto draw = [&](std::size_t from, std::size_t to) {
            if (to <= from) return;
            advances.clear();
            for (std::size_t c = from; c < to; ++c) advances.push_back(at(c + 1) - at(c));
            ::ExtTextOutW(dc, x0 + at(from), y, 0, nullptr, reinterpret_cast<const wchar_t*>(text.data() + from),
                          static_cast<UINT>(to - from), advances.data());
        };
        std::size_t done = 0;
        for (auto st = rowStyles; st != style; ++st) {
            const std::size_t from = std::min(st->from, text.size()), to = std::min(st->to, text.size());
            draw(done, from);
            COLORREF colour = colourOf(st->foreground);
            if (st->look & RowStyle::Faint) colour = faded(colour, colourOf(st->background));
            ::SetTextColor(dc, colour);
            ::SelectObject(dc, faceFor(s, st->look));
            draw(from, to);
            ::SelectObject(dc, s.font);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            done = std::max(done, to);
        }
        draw(done, text.size());
        selectedText();
    }
    ::DeleteObject(markBrush);
    if (s.showsNote()) {  // over the bottom right corner
        const int w = textWidth(dc, s.note, s.note.size()) + 8;
        RECT r{client.right - w, client.bottom - s.lineHeight - 2, client.right, client.bottom};
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(s.note.c_str()), static_cast<int>(s.note.size()), &r,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (!s.progress.empty()) {  // over the top right corner
        const int w = textWidth(dc, s.progress, s.progress.size()) + 8;
        RECT r{client.right - w, 0, client.right, s.lineHeight + 2};
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_INFOBK));
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(s.progress.c_str()), static_cast<int>(s.progress.size()), &r,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SelectObject(dc, old);
    ::BitBlt(window, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldPicture);
    ::DeleteObject(picture);
    ::DeleteDC(dc);
    ::EndPaint(s.hwnd, &ps);
    if (::GetFocus() == s.hwnd && s.caret.row >= s.top && s.caret.row < s.top + rows.size()) {
        HDC cdc = ::GetDC(s.hwnd);
        HGDIOBJ cold = ::SelectObject(cdc, s.font);
        const int x = x0 + textWidth(cdc, rows[s.caret.row - s.top], s.caret.column);
        ::SelectObject(cdc, cold);
        ::ReleaseDC(s.hwnd, cdc);
        ::DestroyCaret();
        ::CreateCaret(s.hwnd, nullptr, 1, s.lineHeight);
        ::SetCaretPos(x, static_cast<int>(s.caret.row - s.top) * s.lineHeight);
        ::ShowCaret(s.hwnd);
    }
}

// The view's own face: BIZ UDGothic, of one width with Japanese at two cells and 0 and O,
// 1, l and I told apart (on Japanese Windows since 10), else MS Gothic, which every
// Japanese Windows has.
const wchar_t* defaultFamily() {
    static const wchar_t* family = [] {
        HDC dc = ::GetDC(nullptr);
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        wcscpy(wanted.lfFaceName, L"BIZ UDGothic");
        bool found = false;
        ::EnumFontFamiliesExW(
            dc, &wanted,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
                *reinterpret_cast<bool*>(found) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        ::ReleaseDC(nullptr, dc);
        return found ? L"BIZ UDGothic" : L"MS Gothic";
    }();
    return family;
}

void setFont(State& s, HFONT dialogFont) {
    dropFaces(s);
    s.dialogFont = dialogFont;
    LOGFONTW f{};
    ::GetObjectW(dialogFont ? dialogFont : ::GetStockObject(DEFAULT_GUI_FONT), sizeof f, &f);
    f.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    f.lfCharSet = SHIFTJIS_CHARSET;
    f.lfQuality = CLEARTYPE_QUALITY;
    wcscpy(f.lfFaceName, s.chosen.family.empty() ? defaultFamily() : wide(s.chosen.family));
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    const int points =
        (s.chosen.points > 0 ? s.chosen.points : std::max(1, ::MulDiv(std::abs(int(f.lfHeight)), 72, dpi)));
    f.lfHeight = -::MulDiv(std::clamp(points + s.zoom, 4, 96), dpi, 72);
    if (s.font) ::DeleteObject(s.font);
    s.font = ::CreateFontIndirectW(&f);
    HDC dc = ::GetDC(s.hwnd);
    HGDIOBJ old = ::SelectObject(dc, s.font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(s.hwnd, dc);
    s.lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    s.charWidth = std::max<int>(1, tm.tmAveCharWidth);
}

// The view does not scroll, although the caret goes to the end of the last row.
void selectEverything(State& s) {
    const std::uint64_t n = s.count();
    if (n == 0) return;
    s.anchor = {0, 0};
    s.caret = {n - 1, s.rowLength(n - 1)};
    ::InvalidateRect(s.hwnd, nullptr, TRUE);
}

// What the view shows, rows joined with CR LF: its window text, for whoever reads it from
// outside (tools that read the screen, tests of the program).
std::u16string textInSight(const State& s) {
    std::u16string out;
    for (const std::u16string& row : s.rows(s.top, static_cast<std::size_t>(s.inSight()))) {
        if (!out.empty()) out += u"\r\n";
        out += row;
    }
    return out;
}

// Which letters count beyond ASCII depends on the C locale.
bool isWordCharacter(char16_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == u'_'; }

void onKey(State& s, WPARAM key) {
    const bool shift = ::GetKeyState(VK_SHIFT) < 0, control = ::GetKeyState(VK_CONTROL) < 0;
    const std::uint64_t n = s.count();
    if (control && key == 'A') return selectEverything(s);
    if (control && key == 'C') {
        if (s.copy) s.copy();
        return;
    }
    if (n == 0) return;
    const auto sight = static_cast<std::uint64_t>(s.inSight());
    RowPoint to = s.caret;
    switch (key) {
        case VK_UP:
            to.row = to.row > 0 ? to.row - 1 : 0;
            break;
        case VK_DOWN:
            to.row = std::min(n - 1, to.row + 1);
            break;
        case VK_PRIOR:
            to.row = to.row > sight ? to.row - sight : 0;
            break;
        case VK_NEXT:
            to.row = std::min(n - 1, to.row + sight);
            break;
        case VK_LEFT:
            if (to.column > 0) --to.column;
            break;
        case VK_RIGHT:
            to.column = std::min(s.rowLength(to.row), to.column + 1);
            break;
        case VK_HOME:
            to = control ? RowPoint{0, 0} : RowPoint{to.row, 0};
            break;
        case VK_END:
            if (control) {
                moveCaret(s, {n - 1, s.rowLength(n - 1)}, shift);
                s.follow = true;
                changed(s);
                return;
            }
            to.column = s.rowLength(to.row);
            break;
        default:
            return;
    }
    to.column = std::min(to.column, s.rowLength(to.row));
    moveCaret(s, to, shift);
}

void onScroll(State& s, int bar, int request) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(s.hwnd, bar, &si);  // where the thumb is dragged to
    // The range as it is to be (the bar may not have been given it yet).
    const SCROLLINFO& range = bar == SB_HORZ ? s.horizontal : s.vertical;
    si.nMax = range.nMax;
    si.nPage = range.nPage;
    if (bar == SB_HORZ) {
        int x = s.xOffset;
        switch (request) {
            case SB_LINELEFT:
                x -= s.charWidth;
                break;
            case SB_LINERIGHT:
                x += s.charWidth;
                break;
            case SB_PAGELEFT:
                x -= s.width();
                break;
            case SB_PAGERIGHT:
                x += s.width();
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                x = si.nTrackPos;
                break;
            default:
                return;
        }
        s.xOffset = std::clamp(x, 0, std::max(0, si.nMax - static_cast<int>(si.nPage)));
        updateBars(s);
        ::InvalidateRect(s.hwnd, nullptr, TRUE);
        return;
    }
    const auto sight = static_cast<std::uint64_t>(s.inSight());
    std::uint64_t top = s.top;
    switch (request) {
        case SB_LINEUP:
            top = top > 0 ? top - 1 : 0;
            break;
        case SB_LINEDOWN:
            top += 1;
            break;
        case SB_PAGEUP:
            top = top > sight ? top - sight : 0;
            break;
        case SB_PAGEDOWN:
            top += sight;
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = s.lastTop();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = si.nTrackPos >= si.nMax - static_cast<int>(si.nPage) + 1 ? s.lastTop()
                                                                           : std::uint64_t(si.nTrackPos) * s.barScale;
            break;
        default:
            return;
    }
    scrollRowsTo(s, top);
}

// The face made larger or smaller: the rows and columns in sight change.
void zoom(State& s, int zoom) {
    s.zoom = zoom;
    setFont(s, s.dialogFont);
    changed(s, false, true);
    if (s.resized) s.resized();
}

// A key of its own to the program's sink (the character keys come as WM_CHAR); whether it
// took it.
bool keyToSink(State& s, WPARAM vk, LPARAM lp) {
    using Named = KeyPress::Named;
    static const std::pair<WPARAM, Named> kNamed[] = {
        {VK_UP, Named::Up},         {VK_DOWN, Named::Down},      {VK_RIGHT, Named::Right},   {VK_LEFT, Named::Left},
        {VK_HOME, Named::Home},     {VK_END, Named::End},        {VK_INSERT, Named::Insert}, {VK_DELETE, Named::Delete},
        {VK_PRIOR, Named::PageUp},  {VK_NEXT, Named::PageDown},  {VK_TAB, Named::Tab},       {VK_RETURN, Named::Enter},
        {VK_ESCAPE, Named::Escape}, {VK_BACK, Named::Backspace},
    };
    KeyPress k;
    for (auto [key, named] : kNamed)
        if (vk == key) k.named = named;
    if (vk >= VK_F1 && vk <= VK_F12) k.named = static_cast<Named>(static_cast<int>(Named::F1) + int(vk - VK_F1));
    // The keypad's keys that type (Num Lock on); its Enter is Enter with the extended flag.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        k.named = static_cast<Named>(static_cast<int>(Named::Keypad0) + int(vk - VK_NUMPAD0));
    static const std::pair<WPARAM, Named> kPad[] = {{VK_DECIMAL, Named::KeypadDecimal},
                                                    {VK_ADD, Named::KeypadPlus},
                                                    {VK_SUBTRACT, Named::KeypadMinus},
                                                    {VK_MULTIPLY, Named::KeypadMultiply},
                                                    {VK_DIVIDE, Named::KeypadDivide}};
    for (auto [key, named] : kPad)
        if (vk == key) k.named = named;
    if (vk == VK_RETURN && (lp & (1 << 24))) k.named = Named::KeypadEnter;
    if (k.named == Named::None) return false;
    k.shift = ::GetKeyState(VK_SHIFT) < 0;
    k.ctrl = ::GetKeyState(VK_CONTROL) < 0;
    k.alt = ::GetKeyState(VK_MENU) < 0;
    if (!s.keySink(k)) return false;
    // Tab, Enter, Escape, Backspace and the keypad's keys also type a character: it is not
    // the program's again.
    s.dropChar = k.named == Named::Tab || k.named == Named::Enter || k.named == Named::Escape ||
                 k.named == Named::Backspace || k.named >= Named::Keypad0;
    return true;
}

// A typed character to the sink: with Ctrl, as the character the key bears.
void charToSink(State& s, char16_t c, bool alt) {
    if (s.dropChar) {
        s.dropChar = false;
        return;
    }
    if (c >= 0xD800 && c < 0xDC00) {
        s.highSurrogate = c;
        return;
    }
    KeyPress k;
    k.ctrl = ::GetKeyState(VK_CONTROL) < 0;
    k.shift = ::GetKeyState(VK_SHIFT) < 0;
    k.alt = alt || ::GetKeyState(VK_MENU) < 0;
    if (k.ctrl && c > 0 && c <= 26)
        c = static_cast<char16_t>(u'a' + c - 1);
    else if (k.ctrl && c == 0)
        c = u' ';
    else if (k.ctrl && c >= 0x1b && c <= 0x1f)
        c = static_cast<char16_t>(u"[\\]^_"[c - 0x1b]);
    if (c >= 0xDC00 && c < 0xE000 && s.highSurrogate) k.text.push_back(s.highSurrogate);
    s.highSurrogate = 0;
    k.text.push_back(c);
    s.keySink(k);
}

LRESULT CALLBACK procedure(HWND h, UINT message, WPARAM wp, LPARAM lp) {
    State* s = stateOf(h);
    switch (message) {
        case WM_NCCREATE: {
            auto* created = new State;
            created->hwnd = h;
            ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            setFont(*created, nullptr);
            break;
        }
        case WM_NCDESTROY:
            if (s) {
                if (s->font) ::DeleteObject(s->font);
                dropFaces(*s);
                delete s;
                ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
            }
            break;
        case WM_SETFONT:
            setFont(*s, reinterpret_cast<HFONT>(wp));
            changed(*s);
            return 0;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(textInSight(*s).size());
        case WM_GETTEXT: {
            if (wp == 0) return 0;
            const std::u16string text = textInSight(*s);
            const std::size_t n = std::min<std::size_t>(text.size(), wp - 1);
            auto* out = reinterpret_cast<char16_t*>(lp);
            std::copy_n(text.begin(), n, out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETDLGCODE:
            return s->keySink ? DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB
                              : DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SYSKEYDOWN:
            if (s->keySink && keyToSink(*s, wp, lp)) return 0;
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (s->keySink) {
                charToSink(*s, static_cast<char16_t>(wp), message == WM_SYSCHAR);
                return 0;
            }
            break;
        case WM_PAINT:
            paint(*s);
            return 0;
        case WM_TIMER:
            if (wp != kBarsTimer) break;
            drawDueBar(*s);
            return 0;
        case WM_SIZE:
            changed(*s);
            if (s->resized) s->resized();
            return 0;
        case WM_VSCROLL:
            onScroll(*s, SB_VERT, LOWORD(wp));
            return 0;
        case WM_HSCROLL:
            onScroll(*s, SB_HORZ, LOWORD(wp));
            return 0;
        case WM_MOUSEWHEEL: {
            if (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) {
                if (const int steps = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA; steps != 0) zoom(*s, s->zoom + steps);
                return 0;
            }
            const int lines = -GET_WHEEL_DELTA_WPARAM(wp) * 3 / WHEEL_DELTA;
            const std::int64_t top = static_cast<std::int64_t>(s->top) + lines;
            scrollRowsTo(*s, static_cast<std::uint64_t>(std::max<std::int64_t>(0, top)));
            return 0;
        }
        case WM_KEYDOWN:
            if (::GetKeyState(VK_CONTROL) < 0) {  // the zoom: the view's, whoever has its other keys
                const int steps = wp == VK_OEM_PLUS || wp == VK_ADD         ? 1
                                  : wp == VK_OEM_MINUS || wp == VK_SUBTRACT ? -1
                                  : wp == '0' || wp == VK_NUMPAD0           ? 0
                                                                            : 2;
                if (steps != 2) {
                    zoom(*s, steps == 0 ? 0 : s->zoom + steps);
                    s->dropChar = true;
                    return 0;
                }
            }
            if (s->keySink && keyToSink(*s, wp, lp)) return 0;
            onKey(*s, wp);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (message == WM_KILLFOCUS) ::DestroyCaret();
            ::InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN:
            ::SetFocus(h);
            ::SetCapture(h);
            s->dragging = true;
            s->caret = pointAt(*s, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            if (!(wp & MK_SHIFT)) s->anchor = s->caret;
            ::InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_MOUSEMOVE:
            if (s->dragging) {
                const int y = GET_Y_LPARAM(lp);
                RECT r;
                ::GetClientRect(h, &r);
                if (y < 0 && s->top > 0) scrollRowsTo(*s, s->top - 1);
                if (y > r.bottom) scrollRowsTo(*s, s->top + 1);
                s->caret = pointAt(*s, GET_X_LPARAM(lp), y);
                ::InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        case WM_LBUTTONUP:
            s->dragging = false;
            ::ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK: {
            const RowPoint at = pointAt(*s, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            const auto rows = s->rows(at.row, 1);
            if (rows.empty()) return 0;
            const std::u16string& text = rows[0];
            std::size_t a = std::min(at.column, text.size()), b = a;
            while (a > 0 && isWordCharacter(text[a - 1])) --a;
            while (b < text.size() && isWordCharacter(text[b])) ++b;
            s->anchor = {at.row, a};
            s->caret = {at.row, b};
            ::InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        default:
            break;
    }
    return ::DefWindowProcW(h, message, wp, lp);
}

// The id must name a living row view of this window, as the pointer is not checked.
State& state(DialogWindow* window, int id) { return *stateOf(window->control(id)); }

}  // namespace

bool rowViewTakesAllKeys(HWND h) {
    wchar_t name[32] = {};
    ::GetClassNameW(h, name, 32);
    if (std::wstring_view(name) != kClassName) return false;
    const State* s = stateOf(h);
    return s && s->keySink;
}

void registerRowViewClass() {
    // A static's initialiser runs once, so later calls do nothing. The class must be registered
    // before a window of it is created.
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would come, and the second press would count as a
        // plain one.
        c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = procedure;
        c.hInstance = ::GetModuleHandleW(nullptr);
        c.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32513));  // IDC_IBEAM
        c.lpszClassName = kClassName;
        return ::RegisterClassExW(&c) != 0;
    }();
    (void)registered;
}

void RowView::setSource(const RowSource* source) {
    State& s = state(window_, id_);
    s.source = source;
    s.top = 0;
    s.anchor = s.caret = {};
    s.follow = true;
    changed(s, false, true);
}
void RowView::rowsChanged(bool anew) { changed(state(window_, id_), true, anew); }
std::uint64_t RowView::topRow() const { return state(window_, id_).top; }
int RowView::rowsInSight() const { return state(window_, id_).inSight(); }
bool RowView::followsEnd() const { return state(window_, id_).follow; }
void RowView::scrollTo(std::uint64_t row) { scrollRowsTo(state(window_, id_), row); }
void RowView::scrollToEnd() {
    State& s = state(window_, id_);
    s.follow = true;
    changed(s);
}
std::pair<RowPoint, RowPoint> RowView::selection() const {
    const State& s = state(window_, id_);
    return std::minmax(s.anchor, s.caret);
}
void RowView::select(RowPoint from, RowPoint to) {
    State& s = state(window_, id_);
    s.anchor = from;
    s.caret = to;
    ::InvalidateRect(s.hwnd, nullptr, TRUE);
}
void RowView::selectAll() { selectEverything(state(window_, id_)); }

bool RowView::selectedText(std::u16string& out, std::size_t limit) const {
    const State& s = state(window_, id_);
    return rowsText(s.source, std::minmax(s.anchor, s.caret), out, limit);
}

struct ClipboardText::Text {
    // CR LF is the clipboard's line break here. In pieces of about 1 MiB, so that the text
    // is copied once, into the clipboard's memory, however long it grows.
    std::vector<std::u16string> pieces;
    std::size_t size = 0;
};
ClipboardText::ClipboardText() : text_(std::make_unique<Text>()) {}
ClipboardText::~ClipboardText() = default;
ClipboardText::ClipboardText(ClipboardText&&) noexcept = default;
ClipboardText& ClipboardText::operator=(ClipboardText&&) noexcept = default;
void ClipboardText::append(std::u16string_view piece) {
    auto& pieces = text_->pieces;
    if (pieces.empty() || pieces.back().size() >= (1u << 19)) pieces.emplace_back().reserve((1u << 19) + piece.size());
    pieces.back() += piece;
    text_->size += piece.size();
}

void RowView::putOnClipboard(ClipboardText clip) {
    const ClipboardText::Text& text = *clip.text_;
    HWND h = window_->control(id_);
    if (!::OpenClipboard(h)) return;
    ::EmptyClipboard();
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size + 1) * sizeof(char16_t))) {
        auto* p = static_cast<char16_t*>(::GlobalLock(memory));
        for (const std::u16string& piece : text.pieces) p = std::copy(piece.begin(), piece.end(), p);
        *p = 0;
        ::GlobalUnlock(memory);
        if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
    }
    ::CloseClipboard();
}

std::u16string clipboardText() {
    std::u16string text;
    if (!::OpenClipboard(nullptr)) return text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const char16_t*>(::GlobalLock(data))) {
            text = p;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

void RowView::setCopyCommand(int id) {
    DialogWindow* window = window_;
    // Captures the window's pointer and not this RowView, so the command does not depend on how
    // long this object lives.
    state(window_, id_).copy = [window, id] { window->command(id); };
}

void RowView::setRowFont(const RowFont& font) {
    State& s = state(window_, id_);
    s.chosen = font;
    zoom(s, 0);
}

RowFont RowView::rowFont() const {
    const State& s = state(window_, id_);
    LOGFONTW f{};
    ::GetObjectW(s.font, sizeof f, &f);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return {fromWide(f.lfFaceName, wcslen(f.lfFaceName)), ::MulDiv(std::abs(int(f.lfHeight)), 72, dpi)};
}

std::optional<RowFont> chooseRowFont(CDialog& owner, const RowFont& current) {
    LOGFONTW f{};
    HDC screen = ::GetDC(nullptr);
    f.lfHeight = -::MulDiv(current.points > 0 ? current.points : 9, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    f.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(f.lfFaceName, wide(current.family), LF_FACESIZE - 1);
    CHOOSEFONTW c{};
    c.lStructSize = sizeof c;
    c.hwndOwner = owner.window().hwnd();
    c.lpLogFont = &f;
    c.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
    if (!::ChooseFontW(&c)) return std::nullopt;
    return RowFont{fromWide(f.lfFaceName, wcslen(f.lfFaceName)), c.iPointSize / 10};
}

void RowView::setKeySink(std::function<bool(const KeyPress&)> sink) { state(window_, id_).keySink = std::move(sink); }

void RowView::setResizeCommand(int id) {
    DialogWindow* window = window_;
    state(window_, id_).resized = [window, id] { window->command(id); };
}

int RowView::rowHeight() const { return state(window_, id_).lineHeight; }
int RowView::characterWidth() const { return state(window_, id_).charWidth; }

int RowView::columnsInSight() const {
    const State& s = state(window_, id_);
    // The 4 pixels are those that updateBars adds to the widest row. A view 644 wide with
    // characters of 8 holds 80 columns.
    return std::max(1, (s.width() - 4) / s.charWidth);
}

// Shows with the next paint, as no repaint is asked for here; an empty note is not shown.
void RowView::setArrivalNote(std::u16string note) { state(window_, id_).note = std::move(note); }
bool RowView::showsArrivalNote() const { return state(window_, id_).showsNote(); }

void RowView::setProgressNote(std::u16string note) {
    State& s = state(window_, id_);
    if (note == s.progress) return;
    s.progress = std::move(note);
    ::InvalidateRect(s.hwnd, nullptr, TRUE);
}
std::u16string RowView::progressNote() const { return state(window_, id_).progress; }

}  // namespace framework
