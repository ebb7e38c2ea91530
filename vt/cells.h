// What a line of cells says, for both the line over the history (line.h) and the screen
// (screen.h): its text in UTF-16 (the cell a wide character also covers left out, a
// combining mark after its character) and the runs of its pens over that text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pen.h"
#include "utf16.h"

namespace vt {

// A run of a text drawn with one pen: [start, start + length), in UTF-16.
struct Run {
    std::size_t start, length;
    Pen pen;
    bool operator==(const Run&) const = default;
};

// Of cells with `ch`, `mark`, `pen` and `width` (0 for the cell a wide character also
// covers): the UTF-16 units a cell writes, and the text and runs of the first `end` cells.
template <class Cell>
std::size_t cellLength(const Cell& c) {
    return c.width == 0 ? 0 : utf16Length(c.ch) + (c.mark ? utf16Length(c.mark) : 0);
}

template <class Cell>
std::u16string cellsText(const std::vector<Cell>& cells, std::size_t end) {
    std::u16string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        if (cells[i].width == 0) continue;
        appendUtf16(out, cells[i].ch);
        if (cells[i].mark) appendUtf16(out, cells[i].mark);
    }
    return out;
}

template <class Cell>
std::vector<Run> cellsRuns(const std::vector<Cell>& cells, std::size_t end) {
    std::vector<Run> out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const std::size_t length = cellLength(cells[i]);
        if (length == 0) continue;
        if (!out.empty() && out.back().pen == cells[i].pen)
            out.back().length += length;
        else
            out.push_back({at, length, cells[i].pen});
        at += length;
    }
    return out;
}

}  // namespace vt
