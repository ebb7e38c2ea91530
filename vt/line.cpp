/*
 * Draws one line into a row of cells. Each fed character goes through the parser, which calls back
 * print, execute or csi, and these move the cursor and edit the cells. The cursor may stand past
 * the last cell; the row grows only when something is written or erased there. A wide character is
 * a cell of width 2 followed by one of width 0, and edits clear a pair they would cut in half
 * before they touch it. The text, the runs and columnOf are then read off the cells.
 */
#include "line.h"

#include <algorithm>

#include "char_width.h"
#include "utf16.h"

namespace vt {

namespace {

constexpr std::size_t kTabStop = 8;
// The widest a line is drawn (a cursor move may ask for more): cells beyond are dropped.
constexpr std::size_t kMostColumns = 1 << 16;

// A line's actions that change its carry: SGR, as Line::csi applies it.
struct PenOnly {
    Pen& pen;
    void print(char32_t) {}
    void execute(char32_t) {}
    void csi(const Sequence& s) {
        // The same test as Line::csi makes before its SGR; if the two differ, a carry that was
        // only followed no longer matches one from a drawn line.
        if (s.final == 'm' && s.intermediates[0] == 0 && s.privateMarker == 0) applySgr(pen, s);
    }
    void esc(const Sequence&) {}
    void osc(const std::u32string&) {}
};

}  // namespace

void Line::Carry::follow(char32_t c) {
    // Made anew for each character without loss: it holds only a reference, and a half-read
    // sequence stays in the carry's parser.
    PenOnly actions{pen};
    parser.feed(c, actions);
}

void Line::reach(std::size_t column) {
    if (cells_.size() < column) cells_.resize(column);
}

// Either half may be named: with a wide character in columns 4 and 5, both 4 and 5 turn the two
// cells into spaces, each with its own pen. The new spaces have no source, so columnOf no longer
// finds the character. A column past the end is ignored, so callers need not check the cursor.
void Line::clearWide(std::size_t column) {
    if (column >= cells_.size()) return;
    Cell& c = cells_[column];
    if (c.width == 0 && column > 0) {
        cells_[column - 1] = Cell{U' ', 0, cells_[column - 1].pen, 1};
        c = Cell{U' ', 0, c.pen, 1};
    } else if (c.width == 2 && column + 1 < cells_.size()) {
        cells_[column + 1] = Cell{U' ', 0, cells_[column + 1].pen, 1};
        c = Cell{U' ', 0, c.pen, 1};
    }
}

void Line::blank(std::size_t from, std::size_t to) {
    to = std::min(to, cells_.size());
    // Also keeps to - 1 below from wrapping round when the range is empty.
    if (from >= to) return;
    // A wide character across either end would otherwise keep one half outside the range.
    clearWide(from);
    clearWide(to - 1);
    for (std::size_t i = from; i < to; ++i) cells_[i] = Cell{U' ', 0, Pen{Color{}, pen_.background, 0}, 1};
}

void Line::print(char32_t c) {
    const int width = charWidth(c);
    if (width == 0) {  // with the character before the cursor
        if (cursor_ > 0 && cursor_ <= cells_.size()) {
            std::size_t at = cursor_ - 1;
            // After a wide character the cell before the cursor is its second half, and the mark
            // belongs to the first.
            if (cells_[at].width == 0 && at > 0) --at;
            if (cells_[at].mark == 0) cells_[at].mark = c;
        }
        return;
    }
    // A wide character with only one column left is dropped whole, and the cursor stays.
    if (cursor_ + static_cast<std::size_t>(width) > kMostColumns) return;
    reach(cursor_ + width);
    clearWide(cursor_);
    // The second cell may be the first half of another wide character.
    if (width == 2) clearWide(cursor_ + 1);
    cells_[cursor_] = Cell{c, 0, pen_, static_cast<std::uint8_t>(width), source_};
    if (width == 2) cells_[cursor_ + 1] = Cell{U' ', 0, pen_, 0, source_};
    cursor_ += width;
}

void Line::execute(char32_t c) {
    switch (c) {
        case '\r':
            cursor_ = 0;
            break;
        case '\b':
            if (cursor_ > 0) --cursor_;
            break;
        case '\t':
            // Always moves on, even from a stop: column 3 goes to 8, and 8 to 16.
            cursor_ = std::min(kMostColumns, (cursor_ / kTabStop + 1) * kTabStop);
            break;
        default:
            break;  // the other controls are not drawn
    }
}

void Line::csi(const Sequence& s) {
    if (s.intermediates[0] != 0) return;
    if (s.privateMarker != 0) return;  // modes and the like: nothing to draw
    const std::size_t n = s.param(0, 1);
    switch (s.final) {
        case 'm':
            applySgr(pen_, s);
            break;
        case 'C':  // cursor forward
        case 'a':
            cursor_ = std::min(kMostColumns, cursor_ + n);
            break;
        case 'D':  // cursor backward
            // Compared first, as the column is unsigned; a move too far ends at 0.
            cursor_ = cursor_ > n ? cursor_ - n : 0;
            break;
        case 'G':  // to a column
        case '`':
            // The parameter counts columns from 1, the cursor from 0: 5 means column 4.
            cursor_ = std::min(kMostColumns, n - 1);
            break;
        case 'K':  // erase in the line
            switch (s.param(0)) {
                case 0:
                    // Without a background the erased cells are cut off, so that they leave no
                    // trailing spaces in the text; with one they must stay to show its colour.
                    if (pen_.background == Color{}) {
                        clearWide(cursor_);
                        if (cursor_ < cells_.size()) cells_.resize(cursor_);
                    } else {
                        blank(cursor_, cells_.size());
                    }
                    break;
                case 1:
                    // The cursor's own cell is erased too: at column 3, cells 0 to 3.
                    reach(std::min(cursor_ + 1, kMostColumns));
                    blank(0, cursor_ + 1);
                    break;
                case 2:
                    // The cursor does not go back: after abc and this, an x is drawn in column 3
                    // behind three spaces.
                    if (pen_.background == Color{})
                        cells_.clear();
                    else
                        blank(0, cells_.size());
                    break;
            }
            break;
        case 'X':  // erase characters
            reach(std::min(cursor_ + n, kMostColumns));
            blank(cursor_, cursor_ + n);
            break;
        case '@':  // insert blanks
            if (cursor_ < cells_.size()) {
                clearWide(cursor_);
                // Bounded by the columns left, so that a huge parameter cannot ask for as many
                // cells.
                const std::size_t k = std::min(n, kMostColumns - cursor_);
                cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(cursor_), k,
                              Cell{U' ', 0, Pen{Color{}, pen_.background, 0}, 1});
                if (cells_.size() > kMostColumns) cells_.resize(kMostColumns);
            }
            break;
        case 'P':  // delete characters
            if (cursor_ < cells_.size()) {
                clearWide(cursor_);
                const std::size_t k = std::min(n, cells_.size() - cursor_);
                // If the last deleted cell is the first half of a wide character, its second half
                // would stay behind; cleared, it stays as a space.
                clearWide(cursor_ + k - 1);
                cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                             cells_.begin() + static_cast<std::ptrdiff_t>(cursor_ + k));
            }
            break;
        default:
            break;  // the rest moves between lines or changes modes: not drawn here
    }
}

std::u16string Line::text() const { return cellsText(cells_, cells_.size()); }

// Overwriting leaves the sources out of order, so without an exact match the whole row is
// searched. If abc came from 10 to 12 and, after a CR, x from 14 replaced the a, then 10 leads to
// the b from 11, at 1.
std::size_t Line::columnOf(std::uint64_t source) const {
    std::uint64_t found = kNoSource;
    std::size_t at = 0, column = 0;
    for (const Cell& c : cells_) {
        if (c.width == 0) continue;
        if (c.source == source) return column;
        if (c.source != kNoSource && c.source > source && c.source < found) found = c.source, at = column;
        // Counted in text units, not cells: a wide character may add 1, and a mark adds its own.
        column += cellLength(c);
    }
    return found != kNoSource ? at : column;
}

std::vector<Line::Run> Line::runs() const { return cellsRuns(cells_, cells_.size()); }

}  // namespace vt
