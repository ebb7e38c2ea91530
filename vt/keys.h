// The bytes a key sends to the device, as xterm sends them: the cursor keys, the editing
// keys, F1-F12 and the keypad, in normal and application cursor and keypad modes, with
// Shift, Alt and Ctrl given as xterm's modifier parameter; and typed characters with Ctrl
// (the C0 controls) and Alt (ESC before them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

enum class Key : std::uint8_t {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Tab,
    Enter,
    Escape,
    Backspace,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadDecimal,
    KeypadPlus,
    KeypadMinus,
    KeypadMultiply,
    KeypadDivide,
    KeypadEnter,
};

enum KeyModifier : unsigned { kShiftKey = 1, kAltKey = 2, kCtrlKey = 4 };

// What the device asked for (DECCKM, DECKPAM).
struct KeyModes {
    bool applicationCursor = false;
    bool applicationKeypad = false;
};

std::string keyBytes(Key key, unsigned modifiers = 0, KeyModes modes = {});

// A typed character with the modifiers held: with Ctrl, the control it makes (Ctrl+A is
// 0x01, Ctrl+[ ESC, Ctrl+Space NUL, Ctrl+? DEL), else `encoded` (the character in the
// window's encoding); with Alt, ESC before it.
std::string typedBytes(char32_t c, std::string_view encoded, unsigned modifiers);

}  // namespace vt
