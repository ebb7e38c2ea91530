// Keys straight to the device: a table of keys, with the modes the program asked for,
// against the bytes xterm sends (ctlseqs); the keys the window keeps; what a paste sends.
#include "ui/terminal/device_keys.h"

#include <gtest/gtest.h>

namespace {

using framework::KeyPress;
using Named = KeyPress::Named;

// Text stays empty here: a named key is matched by its name, and the flags go into KeyPress in the
// order shift, ctrl, alt.
KeyPress named(Named n, bool shift = false, bool ctrl = false, bool alt = false) { return {n, {}, shift, ctrl, alt}; }
// The flags come in another order than in named(): ctrl, alt, shift. So typed(u"C", true, false,
// true) is Ctrl+Shift+C; the return line puts them back into KeyPress's order.
KeyPress typed(std::u16string text, bool ctrl = false, bool alt = false, bool shift = false) {
    return {Named::None, std::move(text), shift, ctrl, alt};
}

TEST(DeviceKeys, EachKeySendsWhatXtermSends) {
    using E = platform::TextEncoding;
    // In modes the first flag is the application cursor mode and the second the application keypad
    // mode. bytes is built from a plain literal, which ends at its first NUL, so a case that
    // expects a zero byte would need a string with an explicit length.
    struct Case {
        const char* what;
        KeyPress key;
        vt::KeyModes modes;
        // Chooses what a plain Backspace sends: false gives 7F, true gives 08. With true, Ctrl
        // swaps it back to 7F.
        bool backspaceBs;
        E encoding;
        std::string bytes;
    } cases[] = {
        {"a letter", typed(u"a"), {}, false, E::Utf8, "a"},
        {"Japanese in UTF-8", typed(u"日本"), {}, false, E::Utf8, "\xe6\x97\xa5\xe6\x9c\xac"},
        {"Japanese in Shift_JIS", typed(u"日"), {}, false, E::ShiftJis, "\x93\xfa"},
        {"Ctrl+C", typed(u"c", true), {}, false, E::Utf8, "\x03"},
        {"Ctrl+[ is ESC", typed(u"[", true), {}, false, E::Utf8, "\x1b"},
        {"Alt+x", typed(u"x", false, true), {}, false, E::Utf8, "\x1bx"},
        {"a control the key made", typed(u"\x03"), {}, false, E::Utf8, "\x03"},
        {"Enter sends CR", named(Named::Enter), {}, false, E::Utf8, "\r"},
        {"Tab", named(Named::Tab), {}, false, E::Utf8, "\t"},
        {"Shift+Tab", named(Named::Tab, true), {}, false, E::Utf8, "\x1b[Z"},
        {"Escape", named(Named::Escape), {}, false, E::Utf8, "\x1b"},
        {"Backspace sends DEL", named(Named::Backspace), {}, false, E::Utf8, "\x7f"},
        {"or BS, as set", named(Named::Backspace), {}, true, E::Utf8, "\b"},
        {"Ctrl+Backspace the other", named(Named::Backspace, false, true), {}, true, E::Utf8, "\x7f"},
        {"Up", named(Named::Up), {}, false, E::Utf8, "\x1b[A"},
        {"Up in application cursor mode", named(Named::Up), {true, false}, false, E::Utf8, "\x1bOA"},
        {"Ctrl+Right", named(Named::Right, false, true), {}, false, E::Utf8, "\x1b[1;5C"},
        {"Home", named(Named::Home), {}, false, E::Utf8, "\x1b[H"},
        {"Delete", named(Named::Delete), {}, false, E::Utf8, "\x1b[3~"},
        {"PgDn", named(Named::PageDown), {}, false, E::Utf8, "\x1b[6~"},
        {"F1", named(Named::F1), {}, false, E::Utf8, "\x1bOP"},
        {"F5", named(Named::F5), {}, false, E::Utf8, "\x1b[15~"},
        {"Shift+F12", named(Named::F12, true), {}, false, E::Utf8, "\x1b[24;2~"},
        {"the keypad's 5", named(Named::Keypad5), {}, false, E::Utf8, "5"},
        {"in application keypad mode", named(Named::Keypad5), {false, true}, false, E::Utf8, "\x1bOu"},
        {"its Enter in application keypad mode", named(Named::KeypadEnter), {false, true}, false, E::Utf8, "\x1bOM"},
        {"its minus", named(Named::KeypadMinus), {}, false, E::Utf8, "-"},
    };
    // The cases share one loop, so c.what is what tells a failing row of the table from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(ui::deviceKeyBytes(c.key, c.modes, c.encoding, c.backspaceBs), c.bytes) << c.what;
}

TEST(DeviceKeys, TheWindowKeepsCopyPasteAndTheScreensKeys) {
    // The second argument changes the answer for Shift+PageUp below: LeaveScreen with true, None
    // with false. None means the window does not keep the key.
    EXPECT_EQ(ui::windowKey(typed(u"C", true, false, true), false), ui::WindowKey::Copy);
    // A lower-case v with Shift held must count as the same key as the upper-case letter used for
    // Copy above.
    EXPECT_EQ(ui::windowKey(typed(u"v", true, false, true), true), ui::WindowKey::Paste);
    EXPECT_EQ(ui::windowKey(named(Named::Insert, true), true), ui::WindowKey::Paste);
    EXPECT_EQ(ui::windowKey(typed(u"t", true, false, true), false), ui::WindowKey::Screen);
    EXPECT_EQ(ui::windowKey(named(Named::PageUp, true), true), ui::WindowKey::LeaveScreen);
    EXPECT_EQ(ui::windowKey(named(Named::PageUp, true), false), ui::WindowKey::None) << "in the history: the device's";
    EXPECT_EQ(ui::windowKey(typed(u"c", true), true), ui::WindowKey::None) << "Ctrl+C is the device's";
    EXPECT_EQ(ui::windowKey(named(Named::Escape), true), ui::WindowKey::None);
}

TEST(DeviceKeys, APasteSendsItsLinesAsCrAndBracketedWhenAsked) {
    using E = platform::TextEncoding;
    // CR LF becomes one CR, not two, and a lone LF becomes CR as well, so two lines give two CRs.
    EXPECT_EQ(ui::pasteBytes(u"ls -l\r\nexit\n", E::Utf8, false), "ls -l\rexit\r");
    EXPECT_EQ(ui::pasteBytes(u"日本\n", E::ShiftJis, false), "\x93\xfa\x96\x7b\r");
    // The end marker inside the text is dropped whole, which joins a and b; the markers sent are
    // the pair put around the result.
    EXPECT_EQ(ui::pasteBytes(u"a\x1b[201~b", E::Utf8, true), "\x1b[200~ab\x1b[201~")
        << "the text cannot end the bracket";
    EXPECT_EQ(ui::pasteLines(u"one"), 1u);
    // A break at the end starts no further line and CR LF counts once, so this is 2. Below, a lone
    // CR and a lone LF each end a line and the unended c is the third.
    EXPECT_EQ(ui::pasteLines(u"one\r\ntwo\r\n"), 2u);
    EXPECT_EQ(ui::pasteLines(u"a\rb\nc"), 3u);
}

}  // namespace
