// The receive box's text as the receive pane keeps it: the end of the history in the view's
// form (lines end in CR LF), within a bound of whole lines. No toolkit in here: the pane
// makes the same changes to its box.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

// Appends a rendering to the box's text; first, when the renderer says so, the box's last
// line (the unfinished one after its last line break) goes, to be replaced.
void applyRendering(std::u16string& box, std::u16string_view text, bool replacesLastLine);

// How much of the front of `box` leaves so that it keeps at most `lines` lines and `chars`
// characters: whole lines, as {characters, line breaks}. A single line longer than the
// bound stays whole.
std::pair<std::size_t, std::size_t> excessFront(std::u16string_view box, std::size_t lines, std::size_t chars);

}  // namespace ui
