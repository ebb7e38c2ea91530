// A terminal screen: columns and rows of cells driven by the xterm subset that full-screen
// programs use. Characters go in (already decoded from the window's encoding); the cells,
// the cursor, the modes the keys depend on and the replies to the device's queries come
// out. No window and no toolkit in here.
//
// What it follows: cursor addressing and movement, scroll regions, insert and delete of
// lines and characters, erase in display and line (in the current background, as xterm
// erases), save and restore of the cursor, the alternate screen (47, 1047, 1049),
// auto-wrap with xterm's pending wrap at the last column, origin mode, insert mode, tab
// stops, G0/G1 with DEC special graphics (line drawing), index and reverse index, wide
// characters (two cells) and combining marks, SGR, the cursor's visibility, application
// cursor and keypad modes and bracketed paste (for the keys). A switch to 80 or 132 columns
// clears the screen but keeps its size, which is the window's. It answers DA (primary and
// secondary) and DSR (status and the cursor's position). Lines that scroll off the top of
// the whole main screen are counted (they are the history a view over all of it shows).
// A resize keeps the cells, as xterm does: nothing is reflowed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cells.h"
#include "parser.h"
#include "pen.h"

namespace vt {

struct Cell {
    char32_t ch = U' ';
    char32_t mark = 0;  // a combining mark drawn with it (further ones are dropped)
    Pen pen;
    std::uint8_t width = 1;  // 2 for a wide character, 0 for the cell it also covers
    bool operator==(const Cell&) const = default;
};

// What DEC special graphics draws for a character (line drawing and symbols for 0x5F-0x7E,
// the character itself otherwise).
char32_t decGraphic(char32_t c);

class Screen {
  public:
    Screen(int columns, int rows);

    void feed(char32_t c) { parser_.feed(c, *this); }
    void feed(std::u32string_view text) {
        for (char32_t c : text) parser_.feed(c, *this);
    }
    // A new size; the cells stay where they are (the cursor's row stays in sight).
    void resize(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Cell& at(int row, int column) const { return lines_[static_cast<std::size_t>(row)][column]; }
    // A row as drawn (its blank end left out) and the runs of its pens, in UTF-16.
    std::u16string rowText(int row) const;
    using Run = vt::Run;
    std::vector<Run> rowRuns(int row) const;
    // The column in rowText(row) where a cell starts (UTF-16 units).
    std::size_t textColumn(int row, int column) const;

    struct Cursor {
        int row = 0, column = 0;
        bool visible = true;
    };
    Cursor cursor() const { return {row_, std::min(column_, columns_ - 1), cursorVisible_}; }
    bool applicationCursor() const { return applicationCursor_; }
    bool applicationKeypad() const { return applicationKeypad_; }
    bool bracketedPaste() const { return bracketedPaste_; }
    bool alternate() const { return alternate_; }
    // The window's title, as the device last set it (OSC 0 or 2).
    const std::u32string& title() const { return title_; }
    // What the screen answers to the device's queries, in order, since the last take.
    std::string takeReplies() {
        std::string r;
        r.swap(replies_);
        return r;
    }
    // Lines that scrolled off the top of the whole main screen.
    std::uint64_t scrolledOff() const { return scrolledOff_; }

    // The reader's actions (parser.h).
    void print(char32_t c);
    void execute(char32_t c);
    void csi(const Sequence& s);
    void esc(const Sequence& s);
    void osc(const std::u32string& text);

  private:
    using Line = std::vector<Cell>;
    struct Saved {
        int row = 0, column = 0;
        Pen pen;
        bool originMode = false, wrapPending = false;
        bool g1Active = false;
        bool graphics[2] = {false, false};
    };

    Cell blank() const;  // an erased cell: the current background
    std::size_t rowEnd(int row) const;
    void clearWide(int row, int column);
    void erase(int row, int from, int to);  // columns [from, to)
    void scrollUp(int top, int bottom, int n);
    void scrollDown(int top, int bottom, int n);
    void index();
    void reverseIndex();
    void newLine();
    void moveTo(int row, int column);  // in the screen's coordinates, clamped
    void setMode(const Sequence& s, bool on);
    void saveCursor();
    void restoreCursor();
    void switchScreen(bool alternate, bool clear);
    void reset();
    int topLimit() const { return originMode_ ? top_ : 0; }
    int bottomLimit() const { return originMode_ ? bottom_ : rows_ - 1; }

    Parser parser_;
    int columns_, rows_;
    std::vector<Line> lines_, other_;  // the screen shown, and the one not (main or alternate)
    std::vector<bool> tabs_;
    int row_ = 0, column_ = 0;
    bool wrapPending_ = false;
    Pen pen_;
    int top_ = 0, bottom_ = 0;  // the scroll region, rows inclusive
    bool originMode_ = false, autoWrap_ = true, insertMode_ = false, newLineMode_ = false;
    bool cursorVisible_ = true, applicationCursor_ = false, applicationKeypad_ = false, bracketedPaste_ = false;
    bool alternate_ = false;
    bool g1Active_ = false;              // SO: G1 is in use, SI: G0
    bool graphics_[2] = {false, false};  // G0, G1 hold DEC special graphics
    Saved saved_, savedMain_;            // DECSC's, and the main screen's for 1049
    std::u32string title_;
    std::string replies_;
    std::uint64_t scrolledOff_ = 0;
    char32_t last_ = 0;  // the last character printed (REP)
};

}  // namespace vt
