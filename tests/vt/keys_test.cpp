/*
 * Checks how key presses become the bytes sent to the device, in two tables: vt::keyBytes for
 * named keys such as arrows, function keys and the keypad, and vt::typedBytes for characters. Both
 * get all they need as arguments, the modifiers and for named keys the modes too, so the rows do
 * not depend on each other or on their order. A failing row is reported and the rest still run.
 */
#include "vt/keys.h"

#include <gtest/gtest.h>

namespace {

using vt::Key;

// As xterm sends them (its control sequences' document, "PC-Style Function Keys").
TEST(Keys, EachKeySendsWhatXtermSends) {
    struct Case {
        Key key;
        unsigned modifiers;
        vt::KeyModes modes;
        std::string bytes;
    };
    // The first flag changes the cursor keys, Up from ESC [ A to ESC O A, and the second the
    // keypad, 0 from a digit to ESC O p. Each mode is set alone, so a row shows which of the two a
    // key obeys: PageDown sends the same with the cursor flag set.
    const vt::KeyModes normal, cursor{true, false}, keypad{false, true};
    // In a sequence the modifiers become one number: 1, plus 1 for Shift, 2 for Alt and 4 for
    // Ctrl. Shift with Ctrl gives 6, all three give 8. Keys ending in a letter gain a leading 1,
    // as in ESC [ 1;6H; keys ending in ~ keep their own number, as in ESC [ 3;5~.
    const unsigned shift = vt::kShiftKey, alt = vt::kAltKey, ctrl = vt::kCtrlKey;
    const Case cases[] = {
        {Key::Up, 0, normal, "\x1b[A"},
        {Key::Down, 0, normal, "\x1b[B"},
        {Key::Right, 0, normal, "\x1b[C"},
        {Key::Left, 0, normal, "\x1b[D"},
        {Key::Up, 0, cursor, "\x1bOA"},
        {Key::Left, 0, cursor, "\x1bOD"},
        {Key::Home, 0, normal, "\x1b[H"},
        {Key::End, 0, normal, "\x1b[F"},
        {Key::Home, 0, cursor, "\x1bOH"},
        {Key::End, 0, cursor, "\x1bOF"},
        {Key::Up, shift, normal, "\x1b[1;2A"},
        {Key::Right, ctrl, cursor, "\x1b[1;5C"},  // modifiers: CSI in either mode
        {Key::Left, alt, normal, "\x1b[1;3D"},
        {Key::Home, shift | ctrl, normal, "\x1b[1;6H"},
        {Key::End, shift | alt | ctrl, normal, "\x1b[1;8F"},
        {Key::Insert, 0, normal, "\x1b[2~"},
        {Key::Delete, 0, normal, "\x1b[3~"},
        {Key::PageUp, 0, normal, "\x1b[5~"},
        {Key::PageDown, 0, cursor, "\x1b[6~"},
        {Key::Delete, ctrl, normal, "\x1b[3;5~"},
        {Key::PageUp, shift, normal, "\x1b[5;2~"},
        {Key::F1, 0, normal, "\x1bOP"},
        {Key::F2, 0, normal, "\x1bOQ"},
        {Key::F3, 0, normal, "\x1bOR"},
        {Key::F4, 0, normal, "\x1bOS"},
        {Key::F1, shift, normal, "\x1b[1;2P"},
        {Key::F5, 0, normal, "\x1b[15~"},
        {Key::F6, 0, normal, "\x1b[17~"},
        {Key::F7, 0, normal, "\x1b[18~"},
        {Key::F8, 0, normal, "\x1b[19~"},
        {Key::F9, 0, normal, "\x1b[20~"},
        {Key::F10, 0, normal, "\x1b[21~"},
        {Key::F11, 0, normal, "\x1b[23~"},
        {Key::F12, 0, normal, "\x1b[24~"},
        {Key::F12, ctrl, normal, "\x1b[24;5~"},
        {Key::Tab, 0, normal, "\t"},
        {Key::Tab, shift, normal, "\x1b[Z"},
        {Key::Enter, 0, normal, "\r"},
        {Key::Enter, alt, normal, "\x1b\r"},
        {Key::Escape, 0, normal, "\x1b"},
        {Key::Backspace, 0, normal, "\x7f"},
        {Key::Backspace, ctrl, normal, "\b"},
        {Key::Backspace, alt, normal, "\x1b\x7f"},
        {Key::Keypad5, 0, normal, "5"},
        {Key::KeypadEnter, 0, normal, "\r"},
        {Key::Keypad0, 0, keypad, "\x1bOp"},
        {Key::Keypad9, 0, keypad, "\x1bOy"},
        {Key::KeypadDecimal, 0, keypad, "\x1bOn"},
        {Key::KeypadPlus, 0, keypad, "\x1bOk"},
        {Key::KeypadMinus, 0, keypad, "\x1bOm"},
        {Key::KeypadMultiply, 0, keypad, "\x1bOj"},
        {Key::KeypadDivide, 0, keypad, "\x1bOo"},
        {Key::KeypadEnter, 0, keypad, "\x1bOM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt::keyBytes(c.key, c.modifiers, c.modes), c.bytes)
            << static_cast<int>(c.key) << " with " << c.modifiers;
}

// The control byte is the low five bits of the character: c (0x63) and C (0x43) both give 0x03, @
// and space give 0. The question mark is the exception, giving 0x7f. With Alt and Ctrl together
// the control is made first and Escape put before it.
TEST(Keys, CtrlMakesTheControlsAndAltPutsEscapeFirst) {
    struct Case {
        char32_t c;
        // The character as already encoded for the device. These bytes go out unchanged when Ctrl
        // has no control for the character, and after Escape with Alt, so a character of several
        // bytes gets one Escape.
        std::string encoded;
        unsigned modifiers;
        std::string bytes;
    };
    const unsigned alt = vt::kAltKey, ctrl = vt::kCtrlKey;
    // The zero byte is written as std::string(1, '\0') because a string made from the literal "\0"
    // would be empty.
    const Case cases[] = {
        {U'c', "c", ctrl, "\x03"},
        {U'C', "C", ctrl, "\x03"},
        {U'a', "a", ctrl, "\x01"},
        {U'z', "z", ctrl, "\x1a"},
        {U'[', "[", ctrl, "\x1b"},
        {U'\\', "\\", ctrl, "\x1c"},
        {U']', "]", ctrl, "\x1d"},
        {U'^', "^", ctrl, "\x1e"},
        {U'_', "_", ctrl, "\x1f"},
        {U'@', "@", ctrl, std::string(1, '\0')},
        {U' ', " ", ctrl, std::string(1, '\0')},
        {U'?', "?", ctrl, "\x7f"},
        {U'x', "x", alt, "\x1bx"},
        {U'c', "c", alt | ctrl, "\x1b\x03"},
        {U'日', "\xe6\x97\xa5", alt, "\x1b\xe6\x97\xa5"},
        {U'日', "\xe6\x97\xa5", ctrl, "\xe6\x97\xa5"},  // no control: as typed
        {U'x', "x", 0, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt::typedBytes(c.c, c.encoded, c.modifiers), c.bytes) << c.encoded << " with " << c.modifiers;
}

}  // namespace
