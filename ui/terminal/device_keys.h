// Keys straight to the device: what a key pressed in the terminal screen (or in the view
// over the history with 直接入力) sends, as xterm sends it, in the window's encoding; the
// few keys the window keeps meanwhile (copy and paste as Linux terminals have them, the
// screen's own); and what a paste sends, as terminals send one. No toolkit in here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/row_view.h"
#include "platform/locale_codec.h"
#include "vt/keys.h"

namespace ui {

// The bytes of a key; none for a key that sends nothing. Backspace sends DEL, or BS with
// `backspaceBs` (Ctrl gives the other); Enter sends CR.
std::string deviceKeyBytes(const framework::KeyPress& key, vt::KeyModes modes, platform::TextEncoding encoding,
                           bool backspaceBs);

// The keys the window keeps while the device has the others: Ctrl+Shift+C copies,
// Ctrl+Shift+V and Shift+Insert paste, Ctrl+Shift+T switches the screen, and in the screen
// Shift+PgUp leaves it for the history.
enum class WindowKey { None, Copy, Paste, Screen, LeaveScreen };
WindowKey windowKey(const framework::KeyPress& key, bool screen);

// A paste: its line breaks (CR LF, LF) as CR, in the encoding, between the bracketed-paste
// marks when the program asked for them (any of those marks in the text left out, so that
// a paste cannot end the bracket early).
std::string pasteBytes(std::u16string_view text, platform::TextEncoding encoding, bool bracketed);
// The lines a paste holds (a last one without a break counts).
std::size_t pasteLines(std::u16string_view text);

}  // namespace ui
