/*
 * Turns keys and typed characters into the bytes for the device, with no state of its own: the
 * caller passes the modes and modifiers each time. A switch picks the form for the cursor, editing
 * and function keys, which carry their modifiers as a number inside the sequence. Tab, Enter,
 * Escape, Backspace and typed characters have no such place, so Alt becomes an ESC in front.
 * Keypad keys fall through the switch to a pair of tables.
 */
#include "keys.h"

#include <utility>

namespace vt {

namespace {

// xterm's modifier parameter: 1 + Shift (1) + Alt (2) + Ctrl (4).
std::string modifierParam(unsigned modifiers) {
    // The key bits already have xterm's values, so they add up directly: Shift+Ctrl is 1 + 1 + 4 =
    // 6.
    return std::to_string(1 + (modifiers & (kShiftKey | kAltKey | kCtrlKey)));
}

// CSI 1 ; m <final> with modifiers, else SS3 <final> (application mode) or CSI <final>.
std::string letterKey(char final, unsigned modifiers, bool application) {
    // Modifiers win over application mode: Ctrl+Up gives ESC [1;5A in both modes, and only the
    // plain key changes from ESC [A to ESC OA.
    std::string out = modifiers ? "\x1b[1;" : application ? "\x1bO" : "\x1b[";
    if (modifiers) out += modifierParam(modifiers);
    out += final;
    return out;
}

// CSI n ~, CSI n ; m ~ with modifiers.
std::string tildeKey(int n, unsigned modifiers) {
    // Delete gives ESC [3~, and Shift+Delete ESC [3;2~.
    std::string out = "\x1b[";
    out += std::to_string(n);
    if (modifiers) {
        out += ';';
        out += modifierParam(modifiers);
    }
    out += '~';
    return out;
}

// ESC before `bytes` when Alt is held.
std::string withAlt(bool alt, std::string bytes) {
    if (alt) bytes.insert(bytes.begin(), '\x1b');
    return bytes;
}

}  // namespace

std::string keyBytes(Key key, unsigned modifiers, KeyModes modes) {
    const bool alt = modifiers & kAltKey;
    switch (key) {
        case Key::Up:
            return letterKey('A', modifiers, modes.applicationCursor);
        case Key::Down:
            return letterKey('B', modifiers, modes.applicationCursor);
        case Key::Right:
            return letterKey('C', modifiers, modes.applicationCursor);
        case Key::Left:
            return letterKey('D', modifiers, modes.applicationCursor);
        case Key::Home:
            return letterKey('H', modifiers, modes.applicationCursor);
        case Key::End:
            return letterKey('F', modifiers, modes.applicationCursor);
        case Key::Insert:
            return tildeKey(2, modifiers);
        case Key::Delete:
            return tildeKey(3, modifiers);
        case Key::PageUp:
            return tildeKey(5, modifiers);
        case Key::PageDown:
            return tildeKey(6, modifiers);
        case Key::F1:
            // F1 to F4 pass true whatever the cursor mode, so plain F1 is ESC OP in both modes.
            return letterKey('P', modifiers, true);
        case Key::F2:
            return letterKey('Q', modifiers, true);
        case Key::F3:
            return letterKey('R', modifiers, true);
        case Key::F4:
            return letterKey('S', modifiers, true);
        case Key::F5:
            // The numbers skip 16 and 22, as xterm's do, so they cannot be counted up from the
            // key's place in the enum.
            return tildeKey(15, modifiers);
        case Key::F6:
            return tildeKey(17, modifiers);
        case Key::F7:
            return tildeKey(18, modifiers);
        case Key::F8:
            return tildeKey(19, modifiers);
        case Key::F9:
            return tildeKey(20, modifiers);
        case Key::F10:
            return tildeKey(21, modifiers);
        case Key::F11:
            return tildeKey(23, modifiers);
        case Key::F12:
            return tildeKey(24, modifiers);
        case Key::Tab:
            // Shift is looked at first: Shift+Alt+Tab sends the back-tab sequence without an extra
            // ESC.
            return modifiers & kShiftKey ? "\x1b[Z" : std::string(alt ? "\x1b\t" : "\t");
        case Key::Enter:
            return alt ? "\x1b\r" : "\r";
        case Key::Escape:
            return alt ? "\x1b\x1b" : "\x1b";
        case Key::Backspace:
            return withAlt(alt, modifiers & kCtrlKey ? "\b" : "\x7f");
        default:
            break;
    }
    // The keypad: SS3 and a letter in application mode, else what its key types.
    static constexpr char kApplication[] = "pqrstuvwxynkmjoM";
    // Both tables follow the order of the enum from Keypad0 to KeypadEnter; a change to one of the
    // three needs the same change in the others.
    static constexpr char kTyped[] = "0123456789.+-*/\r";
    const auto i = static_cast<std::size_t>(key) - static_cast<std::size_t>(Key::Keypad0);
    // The size less one leaves out the closing NUL. The subtraction is unsigned, so this one test
    // stops values on either side of the keypad, which give no bytes.
    if (i >= sizeof kTyped - 1) return {};
    if (modes.applicationKeypad) {
        std::string out = "\x1bO";
        // The parameter goes straight between SS3 and the letter, Alt included, so no ESC is
        // added: Shift+Keypad0 is ESC O2p.
        if (modifiers) out += modifierParam(modifiers);
        out += kApplication[i];
        return out;
    }
    // Only Alt counts here; Shift and Ctrl leave the typed character as it is.
    return withAlt(alt, std::string(1, kTyped[i]));
}

std::string typedBytes(char32_t c, std::string_view encoded, unsigned modifiers) {
    // -1 stands for no control, since 0 is a real one (NUL, from Ctrl+Space).
    int control = -1;  // the C0 control (or DEL) Ctrl makes of the character
    if (modifiers & kCtrlKey) {
        // Letters of either case give the same control: c and C are both 3. The digits 3 to 7 give
        // 0x1b to 0x1f.
        if (c >= 'a' && c <= 'z')
            control = static_cast<int>(c - 'a' + 1);
        else if (c >= '@' && c <= '_')
            control = static_cast<int>(c - '@');
        else if (c == ' ' || c == '2')
            control = 0;
        else if (c >= '3' && c <= '7')
            control = static_cast<int>(c - '3' + 0x1b);
        else if (c == '8' || c == '?')
            control = 0x7f;
        else if (c == '/')
            control = 0x1f;
    }
    // Built by count, so that a NUL is kept as one byte. A character Ctrl makes nothing of, such
    // as 1, goes out as encoded.
    std::string out = control >= 0 ? std::string(1, static_cast<char>(control)) : std::string(encoded);
    return withAlt(modifiers & kAltKey, std::move(out));
}

}  // namespace vt
