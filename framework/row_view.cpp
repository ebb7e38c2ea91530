/*
 * Gathers the text between two places in the rows, fetching them from the source in batches of at
 * most 4096 and giving up once the joined text passes the limit.
 */
#include "framework/row_view.h"

#include <algorithm>

namespace framework {

bool rowsText(const RowSource* source, std::pair<RowPoint, RowPoint> range, std::u16string& out, std::size_t limit) {
    out.clear();
    const auto [from, to] = range;
    if (!source || !(from < to)) return true;
    constexpr std::size_t kBatch = 4096;
    for (std::uint64_t row = from.row; row <= to.row; row += kBatch) {
        const auto rows = source->rows(row, static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, to.row - row + 1)));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::u16string& text = rows[i];
            const std::uint64_t r = row + i;
            // Only the end rows are cut, with columns clamped to the row's length: (2,3) to (4,1)
            // takes row 2 from column 3, all of row 3 and one character of row 4.
            const std::size_t a = r == from.row ? std::min(from.column, text.size()) : 0;
            const std::size_t b = r == to.row ? std::min(to.column, text.size()) : text.size();
            if (r != from.row) out += u"\r\n";
            out.append(text, a, b > a ? b - a : 0);
            if (out.size() > limit) {
                out.clear();
                return false;
            }
        }
        if (rows.empty()) break;
    }
    return true;
}

}  // namespace framework
