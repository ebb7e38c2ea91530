/*
 * Turns key presses and pasted text into the bytes for the device, and tells which key presses the
 * window acts on itself. A named key is mapped to its vt key and gets its bytes from vt::keyBytes;
 * typed text goes through the window's encoding one character at a time, and a paste is encoded
 * whole once its line breaks are uniform. Nothing is kept between calls.
 */
#include "ui/terminal/device_keys.h"

#include "vt/utf16.h"

namespace ui {

namespace {

using Named = framework::KeyPress::Named;

// Both cases match, since Shift and Caps Lock decide which one the text holds: for u'c' (99) the
// other is 99 - 32 = 67, u'C'.
bool isLetter(const framework::KeyPress& k, char16_t lower) {
    return k.text.size() == 1 && (k.text[0] == lower || k.text[0] == lower - 32);
}

}  // namespace

std::string deviceKeyBytes(const framework::KeyPress& k, vt::KeyModes modes, platform::TextEncoding encoding,
                           bool backspaceBs) {
    unsigned modifiers = (k.shift ? vt::kShiftKey : 0u) | (k.alt ? vt::kAltKey : 0u) | (k.ctrl ? vt::kCtrlKey : 0u);
    if (k.named != Named::None) {
        static const std::pair<Named, vt::Key> kKeys[] = {
            {Named::Up, vt::Key::Up},         {Named::Down, vt::Key::Down},
            {Named::Right, vt::Key::Right},   {Named::Left, vt::Key::Left},
            {Named::Home, vt::Key::Home},     {Named::End, vt::Key::End},
            {Named::Insert, vt::Key::Insert}, {Named::Delete, vt::Key::Delete},
            {Named::PageUp, vt::Key::PageUp}, {Named::PageDown, vt::Key::PageDown},
            {Named::Tab, vt::Key::Tab},       {Named::Enter, vt::Key::Enter},
            {Named::Escape, vt::Key::Escape}, {Named::Backspace, vt::Key::Backspace},
        };
        for (auto [named, key] : kKeys)
            if (k.named == named) {
                // Toggling Ctrl swaps the two codes: a plain Backspace is looked up as
                // Ctrl+Backspace, and the other way round.
                if (key == vt::Key::Backspace && backspaceBs) modifiers ^= vt::kCtrlKey;
                return vt::keyBytes(key, modifiers, modes);
            }
        // The offsets need both enums to list these keys in the same order, with the keypad after
        // the function keys in Named. A name outside the table and below Keypad0 is taken for a
        // function key.
        if (k.named >= Named::Keypad0) {
            const int pad = static_cast<int>(k.named) - static_cast<int>(Named::Keypad0);
            return vt::keyBytes(static_cast<vt::Key>(static_cast<int>(vt::Key::Keypad0) + pad), modifiers, modes);
        }
        const int f = static_cast<int>(k.named) - static_cast<int>(Named::F1);
        return vt::keyBytes(static_cast<vt::Key>(static_cast<int>(vt::Key::F1) + f), modifiers, modes);
    }
    std::string out;
    vt::forEachCharacter(k.text, [&](char32_t c) {
        if (c < 0x20 || c == 0x7f) {  // a control as the key made it
            out.push_back(static_cast<char>(c));
            return;
        }
        std::u16string one;
        vt::appendUtf16(one, c);
        // Shift has already had its effect on the text (Shift+a arrives as A), so it is not passed
        // on.
        out += vt::typedBytes(c, platform::encodeText(encoding, one), modifiers & ~vt::kShiftKey);
    });
    return out;
}

WindowKey windowKey(const framework::KeyPress& k, bool screen) {
    if (k.ctrl && k.shift && !k.alt) {
        if (isLetter(k, u'c')) return WindowKey::Copy;
        if (isLetter(k, u'v')) return WindowKey::Paste;
        if (isLetter(k, u't')) return WindowKey::Screen;
    }
    if (k.named == Named::Insert && k.shift && !k.ctrl && !k.alt) return WindowKey::Paste;
    if (screen && k.named == Named::PageUp && k.shift && !k.ctrl && !k.alt) return WindowKey::LeaveScreen;
    return WindowKey::None;
}

std::string pasteBytes(std::u16string_view text, platform::TextEncoding encoding, bool bracketed) {
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF is skipped and its LF becomes the CR: "a\r\nb\nc" goes out as
        // "a\rb\rc". A lone CR stays.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        lines.push_back(text[i] == u'\n' ? u'\r' : text[i]);
    }
    std::string bytes = platform::encodeText(encoding, lines);
    if (!bracketed) return bytes;
    // Each search starts at the front again, so an end mark that forms when another is cut out
    // from inside it goes too. Either mark is 6 bytes long.
    for (const char* mark : {"\x1b[200~", "\x1b[201~"})
        for (std::size_t at; (at = bytes.find(mark)) != std::string::npos;) bytes.erase(at, 6);
    return "\x1b[200~" + bytes + "\x1b[201~";
}

std::size_t pasteLines(std::u16string_view text) {
    std::size_t lines = 0;
    // A CR LF counts once, at its LF: "a\r\nb" has one break, and the unended "b" makes it two
    // lines.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) ++lines;
    if (!text.empty() && text.back() != u'\n' && text.back() != u'\r') ++lines;
    return lines;
}

}  // namespace ui
