/*
 * Works on a text box's contents at both ends: one function rewrites the tail, the other measures
 * what to drop from the front.
 */
#include "ui/terminal/receive_box.h"

namespace ui {

void applyRendering(std::u16string& box, std::u16string_view text, bool replacesLastLine) {
    if (replacesLastLine) {
        const std::size_t lastBreak = box.rfind(u"\r\n");
        box.erase(lastBreak == std::u16string::npos ? 0 : lastBreak + 2);
    }
    box += text;
}

std::pair<std::size_t, std::size_t> excessFront(std::u16string_view box, std::size_t lines, std::size_t chars) {
    std::size_t breaks = 0;
    for (std::size_t p = 0; (p = box.find(u"\r\n", p)) != std::u16string_view::npos; p += 2) ++breaks;
    std::size_t cut = 0, cutBreaks = 0;
    // Three lines of one character each, with lines = 2 and chars ample, cut once and give {3, 1}:
    // the character and its CR LF.
    while (breaks - cutBreaks + 1 > lines || box.size() - cut > chars) {
        const std::size_t p = box.find(u"\r\n", cut);
        if (p == std::u16string_view::npos) break;
        cut = p + 2;
        ++cutBreaks;
    }
    return {cut, cutBreaks};
}

}  // namespace ui
