/*
 * Copies a range of a source's rows out as one CR LF text. rowsText calls appendRowsText in steps
 * of 4096 rows, and the `row` they share ends the loop once it passes the range's last row.
 */
#include "framework/row_view.h"

#include <algorithm>

namespace framework {

bool appendRowsText(const RowSource* source, std::pair<RowPoint, RowPoint> range, std::uint64_t& row, std::size_t rows,
                    std::u16string& out, std::size_t limit) {
    const auto [from, to] = range;
    if (!source || !(from < to) || row > to.row) {
        row = to.row + 1;
        return true;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(rows, to.row - row + 1));
    const auto texts = source->rows(row, want);
    for (const std::u16string& text : texts) {
        // Columns past a row's end are cut to its length: an end column of 10 in a row of 4 units
        // takes 4.
        const std::size_t a = row == from.row ? std::min(from.column, text.size()) : 0;
        const std::size_t b = row == to.row ? std::min(to.column, text.size()) : text.size();
        if (row != from.row) out += u"\r\n";
        out.append(text, a, b > a ? b - a : 0);
        ++row;
        if (out.size() > limit) {
            out.clear();
            return false;
        }
    }
    // Without this, a source with fewer rows than the range would leave `row` unmoved and rowsText
    // looping.
    if (texts.size() < want) row = to.row + 1;  // the source ended
    return true;
}

bool rowsText(const RowSource* source, std::pair<RowPoint, RowPoint> range, std::u16string& out, std::size_t limit) {
    out.clear();
    for (std::uint64_t row = range.first.row; row <= range.second.row;)
        if (!appendRowsText(source, range, row, 4096, out, limit)) return false;
    return true;
}

}  // namespace framework
