// One line of output as a terminal leaves it, for a view that reads the escape sequences
// line by line over a whole history: the characters between two line breaks are drawn on
// a row without a right edge, where CR goes back to its start (what follows overwrites),
// BS and the cursor moves (CUF, CUB, CHA) go left and right, HT goes to the next stop of
// eight, EL and ECH erase, ICH and DCH insert and delete (a shell's line editing), and SGR
// sets the pen. Every other sequence and control is read and dropped, never drawn.
//
// The pen carries from one line to the next, as a terminal's does: a line starts with the
// pen the line before it ended with, and so does the reader's state, so that a sequence
// cut by a line's end (a row cut for length) goes on in the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cells.h"
#include "parser.h"
#include "pen.h"

namespace vt {

class Line {
  public:
    using Run = vt::Run;  // over text()
    // What a line starts with: the pen and the reader's state the line before left.
    struct Carry {
        Pen pen;
        Parser parser;
        // What feeding `c` to a line does to the carry alone, with nothing drawn: the pen
        // and the reader's state come out as the line's would.
        void follow(char32_t c);
    };

    Line() = default;
    explicit Line(const Carry& carry) : pen_(carry.pen), parser_(carry.parser) {}

    void feed(char32_t c) { parser_.feed(c, *this); }
    // The same, for a character that came from `source` (an offset of the caller's): the
    // cell it draws in is known by it (columnOf).
    void feed(char32_t c, std::uint64_t source) {
        source_ = source;
        parser_.feed(c, *this);
        source_ = kNoSource;
    }
    static constexpr std::uint64_t kNoSource = ~std::uint64_t(0);
    // Where the character from `source` shows in text() (UTF-16 units), or, overwritten,
    // the character from the nearest later source; text().size() when there is none.
    std::size_t columnOf(std::uint64_t source) const;
    void feed(std::u32string_view text) {
        for (char32_t c : text) parser_.feed(c, *this);
    }
    // What the next line starts with.
    Carry carry() const { return {pen_, parser_}; }

    // The line as drawn: its text (cells the cursor passed over but nothing was drawn in
    // are spaces) and the runs of its pens, in order, covering the text.
    std::u16string text() const;
    std::vector<Run> runs() const;
    // Cells: the columns the line takes.
    std::size_t columns() const { return cells_.size(); }

    // The reader's actions (see parser.h).
    void print(char32_t c);
    void execute(char32_t c);
    void csi(const Sequence& s);
    void esc(const Sequence&) {}
    void osc(const std::u32string&) {}

  private:
    struct Cell {
        char32_t ch = U' ';
        char32_t mark = 0;  // a combining mark drawn with it (further ones are dropped)
        Pen pen;
        std::uint8_t width = 1;  // 2 for a wide character, 0 for the cell it also covers
        std::uint64_t source = kNoSource;
    };
    void reach(std::size_t column);      // the line has cells up to `column` (spaces)
    void clearWide(std::size_t column);  // a wide character partly covered goes whole
    void blank(std::size_t from, std::size_t to);

    std::vector<Cell> cells_;
    std::size_t cursor_ = 0;
    std::uint64_t source_ = kNoSource;  // of the character being fed
    Pen pen_;
    Parser parser_;
};

}  // namespace vt
