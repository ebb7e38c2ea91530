#include "screen.h"

#include <algorithm>
#include <cstdio>

#include "char_width.h"
#include "utf16.h"

namespace vt {

namespace {

constexpr int kTabStop = 8;
constexpr int kMostSize = 1000;  // columns or rows, at most

}  // namespace

char32_t decGraphic(char32_t c) {
    static constexpr char32_t kTable[] = {
        U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
        U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
        U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
        U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
    };
    return c >= 0x5F && c <= 0x7E ? kTable[c - 0x5F] : c;
}

Screen::Screen(int columns, int rows)
    : columns_(std::clamp(columns, 1, kMostSize)), rows_(std::clamp(rows, 1, kMostSize)) {
    reset();
}

void Screen::reset() {
    lines_.assign(static_cast<std::size_t>(rows_), Line(static_cast<std::size_t>(columns_)));
    other_ = lines_;
    tabs_.assign(static_cast<std::size_t>(columns_), false);
    for (int c = kTabStop; c < columns_; c += kTabStop) tabs_[static_cast<std::size_t>(c)] = true;
    row_ = column_ = 0;
    wrapPending_ = false;
    pen_ = {};
    top_ = 0, bottom_ = rows_ - 1;
    originMode_ = insertMode_ = newLineMode_ = false;
    autoWrap_ = cursorVisible_ = true;
    applicationCursor_ = applicationKeypad_ = bracketedPaste_ = alternate_ = false;
    g1Active_ = false;
    graphics_[0] = graphics_[1] = false;
    saved_ = savedMain_ = {};
}

Cell Screen::blank() const { return Cell{U' ', 0, Pen{Color{}, pen_.background, 0}, 1}; }

void Screen::clearWide(int row, int column) {
    if (column < 0 || column >= columns_) return;
    Line& line = lines_[static_cast<std::size_t>(row)];
    Cell& c = line[static_cast<std::size_t>(column)];
    if (c.width == 0 && column > 0) {
        line[static_cast<std::size_t>(column - 1)] = Cell{U' ', 0, line[static_cast<std::size_t>(column - 1)].pen, 1};
        c = Cell{U' ', 0, c.pen, 1};
    } else if (c.width == 2 && column + 1 < columns_) {
        line[static_cast<std::size_t>(column + 1)] = Cell{U' ', 0, line[static_cast<std::size_t>(column + 1)].pen, 1};
        c = Cell{U' ', 0, c.pen, 1};
    }
}

void Screen::erase(int row, int from, int to) {
    from = std::max(from, 0), to = std::min(to, columns_);
    if (from >= to) return;
    clearWide(row, from);
    clearWide(row, to - 1);
    Line& line = lines_[static_cast<std::size_t>(row)];
    std::fill(line.begin() + from, line.begin() + to, blank());
}

void Screen::scrollUp(int top, int bottom, int n) {
    n = std::min(n, bottom - top + 1);
    if (n <= 0) return;
    if (!alternate_ && top == 0 && bottom == rows_ - 1) scrolledOff_ += static_cast<std::uint64_t>(n);
    auto first = lines_.begin() + top, last = lines_.begin() + bottom + 1;
    std::rotate(first, first + n, last);
    for (int r = bottom - n + 1; r <= bottom; ++r) lines_[static_cast<std::size_t>(r)].assign(columns_, blank());
}

void Screen::scrollDown(int top, int bottom, int n) {
    n = std::min(n, bottom - top + 1);
    if (n <= 0) return;
    auto first = lines_.begin() + top, last = lines_.begin() + bottom + 1;
    std::rotate(first, last - n, last);
    for (int r = top; r < top + n; ++r) lines_[static_cast<std::size_t>(r)].assign(columns_, blank());
}

void Screen::index() {
    if (row_ == bottom_)
        scrollUp(top_, bottom_, 1);
    else if (row_ < rows_ - 1)
        ++row_;
}

void Screen::reverseIndex() {
    if (row_ == top_)
        scrollDown(top_, bottom_, 1);
    else if (row_ > 0)
        --row_;
}

void Screen::newLine() {
    column_ = 0;
    index();
}

void Screen::moveTo(int row, int column) {
    row_ = std::clamp(row, 0, rows_ - 1);
    column_ = std::clamp(column, 0, columns_ - 1);
    wrapPending_ = false;
}

void Screen::print(char32_t c) {
    if (graphics_[g1Active_ ? 1 : 0]) c = decGraphic(c);
    const int width = charWidth(c);
    if (width == 0) {  // with the character before the cursor
        int at = wrapPending_ ? column_ : column_ - 1;
        if (at < 0) return;
        Line& line = lines_[static_cast<std::size_t>(row_)];
        if (line[static_cast<std::size_t>(at)].width == 0 && at > 0) --at;
        Cell& cell = line[static_cast<std::size_t>(at)];
        if (cell.mark == 0) cell.mark = c;
        return;
    }
    if (wrapPending_ && autoWrap_) newLine();
    wrapPending_ = false;
    if (width == 2 && column_ == columns_ - 1) {  // a wide character does not fit: on the next line
        if (autoWrap_) {
            erase(row_, column_, columns_);
            newLine();
        } else {
            return;
        }
    }
    if (width > columns_) return;
    Line& line = lines_[static_cast<std::size_t>(row_)];
    if (insertMode_) {
        clearWide(row_, column_);
        line.insert(line.begin() + column_, static_cast<std::size_t>(width), blank());
        line.resize(static_cast<std::size_t>(columns_));
        if (line.back().width == 2) line.back() = blank();
    }
    clearWide(row_, column_);
    if (width == 2) clearWide(row_, column_ + 1);
    line[static_cast<std::size_t>(column_)] = Cell{c, 0, pen_, static_cast<std::uint8_t>(width)};
    if (width == 2) line[static_cast<std::size_t>(column_ + 1)] = Cell{U' ', 0, pen_, 0};
    last_ = c;
    column_ += width;
    if (column_ >= columns_) {
        column_ = columns_ - 1;
        wrapPending_ = autoWrap_;
    }
}

void Screen::execute(char32_t c) {
    switch (c) {
        case '\b':  // (waiting to wrap at the last column, back from it)
            wrapPending_ = false;
            if (column_ > 0) --column_;
            break;
        case '\t': {
            int col = column_ + 1;
            while (col < columns_ - 1 && !tabs_[static_cast<std::size_t>(col)]) ++col;
            column_ = std::min(col, columns_ - 1);
            wrapPending_ = false;
            break;
        }
        case '\n':
        case '\v':
        case '\f':
            if (newLineMode_) column_ = 0;
            index();
            wrapPending_ = false;
            break;
        case '\r':
            column_ = 0;
            wrapPending_ = false;
            break;
        case 0x0e:  // SO
            g1Active_ = true;
            break;
        case 0x0f:  // SI
            g1Active_ = false;
            break;
        case 0x84:  // IND
            index();
            break;
        case 0x85:  // NEL
            newLine();
            break;
        case 0x88:  // HTS
            tabs_[static_cast<std::size_t>(column_)] = true;
            break;
        case 0x8d:  // RI
            reverseIndex();
            break;
        default:
            break;
    }
}

void Screen::saveCursor() {
    saved_ = {row_, column_, pen_, originMode_, wrapPending_, g1Active_, {graphics_[0], graphics_[1]}};
}

void Screen::restoreCursor() {
    row_ = std::min(saved_.row, rows_ - 1);
    column_ = std::min(saved_.column, columns_ - 1);
    pen_ = saved_.pen;
    originMode_ = saved_.originMode;
    wrapPending_ = saved_.wrapPending;
    g1Active_ = saved_.g1Active;
    graphics_[0] = saved_.graphics[0], graphics_[1] = saved_.graphics[1];
}

void Screen::switchScreen(bool alternate, bool clear) {
    if (alternate == alternate_) {
        if (clear && alternate)
            for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
        return;
    }
    std::swap(lines_, other_);
    alternate_ = alternate;
    if (clear && alternate)
        for (Line& line : lines_) line.assign(static_cast<std::size_t>(columns_), blank());
}

void Screen::esc(const Sequence& s) {
    if (s.intermediates[0] == '(' || s.intermediates[0] == ')') {
        graphics_[s.intermediates[0] == ')' ? 1 : 0] = s.final == '0';
        return;
    }
    if (s.intermediates[0] == '#') {
        if (s.final == '8') {  // DECALN: the screen full of E
            for (Line& line : lines_) line.assign(static_cast<std::size_t>(columns_), Cell{U'E', 0, Pen{}, 1});
            top_ = 0, bottom_ = rows_ - 1;
            moveTo(0, 0);
        }
        return;
    }
    if (s.intermediates[0] != 0) return;
    switch (s.final) {
        case '7':
            saveCursor();
            break;
        case '8':
            restoreCursor();
            break;
        case 'D':
            index();
            break;
        case 'E':
            newLine();
            break;
        case 'H':
            tabs_[static_cast<std::size_t>(column_)] = true;
            break;
        case 'M':
            reverseIndex();
            break;
        case '=':
            applicationKeypad_ = true;
            break;
        case '>':
            applicationKeypad_ = false;
            break;
        case 'c': {
            const std::uint64_t off = scrolledOff_;
            reset();
            scrolledOff_ = off;
            title_.clear();
            break;
        }
        default:
            break;
    }
}

void Screen::osc(const std::u32string& text) {
    if (text.size() >= 2 && (text[0] == '0' || text[0] == '2') && text[1] == ';') title_ = text.substr(2);
}

void Screen::setMode(const Sequence& s, bool on) {
    for (std::size_t i = 0; i < std::max<std::size_t>(s.count, 1); ++i) {
        const unsigned mode = s.param(i);
        if (s.privateMarker == 0) {
            if (mode == 4) insertMode_ = on;
            if (mode == 20) newLineMode_ = on;
            continue;
        }
        if (s.privateMarker != '?') continue;
        switch (mode) {
            case 1:
                applicationCursor_ = on;
                break;
            case 3:  // 80 or 132 columns: the size stays the window's, the screen is cleared
                for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
                top_ = 0, bottom_ = rows_ - 1;
                moveTo(0, 0);
                break;
            case 6:
                originMode_ = on;
                moveTo(topLimit(), 0);
                break;
            case 7:
                autoWrap_ = on;
                if (!on) wrapPending_ = false;
                break;
            case 25:
                cursorVisible_ = on;
                break;
            case 47:
                switchScreen(on, false);
                break;
            case 1047:
                if (!on && alternate_)
                    for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
                switchScreen(on, false);
                break;
            case 1048:
                on ? saveCursor() : restoreCursor();
                break;
            case 1049:  // the cursor is saved and restored even where the screen does not change, as xterm does
                if (on) {
                    saveCursor();
                    savedMain_ = saved_;
                    switchScreen(true, true);
                } else {
                    switchScreen(false, false);
                    saved_ = savedMain_;
                    restoreCursor();
                }
                break;
            case 2004:
                bracketedPaste_ = on;
                break;
            default:
                break;  // mouse reports, blinking and the like: nothing to draw
        }
    }
}

void Screen::csi(const Sequence& s) {
    if (s.intermediates[0] != 0) return;  // DECSCUSR and the like
    const int n = static_cast<int>(std::min(s.param(0, 1), 10000u));
    const bool plain = s.privateMarker == 0;
    auto clampedRow = [&](int r) { return std::clamp(r, topLimit(), bottomLimit()); };
    switch (s.final) {
        case 'h':
        case 'l':
            setMode(s, s.final == 'h');
            return;
        case 'c':  // DA
            if (s.privateMarker == '>')
                replies_ += "\x1b[>0;10;0c";
            else if (plain && s.param(0) == 0)
                replies_ += "\x1b[?62;22c";
            return;
        case 'n':  // DSR
            if (!plain) return;
            if (s.param(0) == 5) {
                replies_ += "\x1b[0n";
            } else if (s.param(0) == 6) {
                char cpr[32];
                std::snprintf(cpr, sizeof cpr, "\x1b[%d;%dR", row_ - topLimit() + 1,
                              std::min(column_, columns_ - 1) + 1);
                replies_ += cpr;
            }
            return;
        default:
            break;
    }
    if (!plain) return;
    switch (s.final) {
        case '@': {  // ICH
            clearWide(row_, column_);
            Line& line = lines_[static_cast<std::size_t>(row_)];
            const int k = std::min(n, columns_ - column_);
            line.insert(line.begin() + column_, static_cast<std::size_t>(k), blank());
            line.resize(static_cast<std::size_t>(columns_));
            if (line.back().width == 2) line.back() = blank();
            wrapPending_ = false;
            break;
        }
        case 'A':
            row_ = std::max(row_ - n, row_ >= top_ ? top_ : 0);
            wrapPending_ = false;
            break;
        case 'B':
        case 'e':
            row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows_ - 1);
            wrapPending_ = false;
            break;
        case 'C':
        case 'a':
            column_ = std::min(column_ + n, columns_ - 1);
            wrapPending_ = false;
            break;
        case 'D':
            column_ = std::max(std::min(column_, columns_ - 1) - n, 0);
            wrapPending_ = false;
            break;
        case 'E':
            row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows_ - 1);
            column_ = 0, wrapPending_ = false;
            break;
        case 'F':
            row_ = std::max(row_ - n, row_ >= top_ ? top_ : 0);
            column_ = 0, wrapPending_ = false;
            break;
        case 'G':
        case '`':
            moveTo(row_, n - 1);
            break;
        case 'H':
        case 'f':
            moveTo(clampedRow(topLimit() + n - 1), static_cast<int>(s.param(1, 1)) - 1);
            break;
        case 'I':
            for (int i = 0; i < n; ++i) execute('\t');
            break;
        case 'Z':  // CBT
            for (int i = 0; i < n && column_ > 0; ++i) do
                    --column_;
                while (column_ > 0 && !tabs_[static_cast<std::size_t>(column_)]);
            wrapPending_ = false;
            break;
        case 'J':
            switch (s.param(0)) {
                case 0:
                    erase(row_, column_, columns_);
                    for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, columns_);
                    break;
                case 1:
                    for (int r = 0; r < row_; ++r) erase(r, 0, columns_);
                    erase(row_, 0, column_ + 1);
                    break;
                case 2:
                case 3:
                    for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
                    break;
            }
            wrapPending_ = false;
            break;
        case 'K':
            switch (s.param(0)) {
                case 0:
                    erase(row_, column_, columns_);
                    break;
                case 1:
                    erase(row_, 0, column_ + 1);
                    break;
                case 2:
                    erase(row_, 0, columns_);
                    break;
            }
            wrapPending_ = false;
            break;
        case 'L':  // IL
            if (row_ >= top_ && row_ <= bottom_) scrollDown(row_, bottom_, n), column_ = 0;
            wrapPending_ = false;
            break;
        case 'M':  // DL
            if (row_ >= top_ && row_ <= bottom_) {
                const std::uint64_t off = scrolledOff_;
                scrollUp(row_, bottom_, n);
                scrolledOff_ = off;  // deleted, not scrolled off
                column_ = 0;
            }
            wrapPending_ = false;
            break;
        case 'P': {  // DCH
            clearWide(row_, column_);
            Line& line = lines_[static_cast<std::size_t>(row_)];
            const int k = std::min(n, columns_ - column_);
            clearWide(row_, column_ + k - 1);
            line.erase(line.begin() + column_, line.begin() + column_ + k);
            line.resize(static_cast<std::size_t>(columns_), blank());
            wrapPending_ = false;
            break;
        }
        case 'S':
            scrollUp(top_, bottom_, n);
            break;
        case 'T':
            if (s.count <= 1) scrollDown(top_, bottom_, n);
            break;
        case 'X':
            erase(row_, column_, column_ + n);
            wrapPending_ = false;
            break;
        case 'b':  // REP
            if (last_)
                for (int i = 0; i < std::min(n, columns_ * rows_); ++i) print(last_);
            break;
        case 'd':
            moveTo(clampedRow(topLimit() + n - 1), column_);
            break;
        case 'g':
            if (s.param(0) == 0)
                tabs_[static_cast<std::size_t>(column_)] = false;
            else if (s.param(0) == 3)
                std::fill(tabs_.begin(), tabs_.end(), false);
            break;
        case 'm':
            applySgr(pen_, s);
            break;
        case 'r': {  // DECSTBM
            const int top = static_cast<int>(s.param(0, 1)) - 1;
            const int bottom = static_cast<int>(std::min<unsigned>(s.param(1, rows_), rows_)) - 1;
            if (top < bottom) {
                top_ = top, bottom_ = bottom;
                moveTo(topLimit(), 0);
            }
            break;
        }
        case 's':
            saveCursor();
            break;
        case 'u':
            restoreCursor();
            break;
        default:
            break;  // window operations and the rest: nothing to draw
    }
}

void Screen::resize(int columns, int rows) {
    columns = std::clamp(columns, 1, kMostSize), rows = std::clamp(rows, 1, kMostSize);
    if (columns == columns_ && rows == rows_) return;
    for (std::vector<Line>* screen : {&lines_, &other_}) {
        const bool shown = screen == &lines_;
        // Fewer rows: those above the cursor go first (off the top), so that it stays in sight.
        if (rows < rows_) {
            const int drop = shown ? std::clamp(row_ - (rows - 1), 0, rows_ - rows) : 0;
            screen->erase(screen->begin(), screen->begin() + drop);
            if (shown && !alternate_) scrolledOff_ += static_cast<std::uint64_t>(drop);
            if (shown) row_ -= drop;
        }
        screen->resize(static_cast<std::size_t>(rows), Line(static_cast<std::size_t>(columns_)));
        for (Line& line : *screen) {
            line.resize(static_cast<std::size_t>(columns));
            if (line.back().width == 2) line.back() = Cell{};
        }
    }
    tabs_.resize(static_cast<std::size_t>(columns), false);
    for (int c = (columns_ / kTabStop + 1) * kTabStop; c < columns; c += kTabStop)
        tabs_[static_cast<std::size_t>(c)] = true;
    columns_ = columns, rows_ = rows;
    top_ = 0, bottom_ = rows_ - 1;
    row_ = std::min(row_, rows_ - 1);
    column_ = std::min(column_, columns_ - 1);
    wrapPending_ = false;
    saved_.row = std::min(saved_.row, rows_ - 1), saved_.column = std::min(saved_.column, columns_ - 1);
}

// The cells of a row up to its blank end.
std::size_t Screen::rowEnd(int row) const {
    const Line& line = lines_[static_cast<std::size_t>(row)];
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == Cell{}) --end;
    return end;
}

std::u16string Screen::rowText(int row) const { return cellsText(lines_[static_cast<std::size_t>(row)], rowEnd(row)); }

std::vector<Screen::Run> Screen::rowRuns(int row) const {
    return cellsRuns(lines_[static_cast<std::size_t>(row)], rowEnd(row));
}

std::size_t Screen::textColumn(int row, int column) const {
    const Line& line = lines_[static_cast<std::size_t>(row)];
    std::size_t at = 0;
    for (int i = 0; i < column && i < columns_; ++i) at += cellLength(line[static_cast<std::size_t>(i)]);
    return at;
}

}  // namespace vt
