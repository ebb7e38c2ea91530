// A view of rows of text that the program draws itself: any number of rows, of which only
// those in sight are asked for and drawn, in a face of one width. The rows come from a
// RowSource of the program's; the view keeps the row at its top, whether it follows the end
// as rows are added, and a selection from one place in a row to another.
//
// On Windows the view's window text is the rows in sight, for tools that read the screen.
//
// Keys: Up, Down, PgUp, PgDn, Home, End, Ctrl+Home, Ctrl+End (with Shift they select),
// Ctrl+A, Ctrl+C. Mouse: the wheel, the scroll bar, a drag to select, a double-click for a
// word, Shift+click to reach further. The view follows the end while its last row is in
// sight; scrolled back, it stays where it is as rows are added, and says so.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace framework {

class CDialog;
class DialogWindow;

// A place in the rows: before the character at `column` (in UTF-16 units) of `row`.
struct RowPoint {
    std::uint64_t row = 0;
    std::size_t column = 0;
    auto operator<=>(const RowPoint&) const = default;
};

// A part of a row the view marks (what a find matched): its columns from `from` to `to`.
struct RowMark {
    std::uint64_t row = 0;
    std::size_t from = 0, to = 0;
    bool operator==(const RowMark&) const = default;
};

// How a part of a row is drawn, where it is not in the view's own colours: from column
// `from` to `to`, its colours as 0xRRGGBB (or the view's own text or background colour),
// and its look.
struct RowStyle {
    static constexpr std::uint32_t kText = 0x01000000, kBackground = 0x02000000;  // the view's own
    enum Look : std::uint8_t { Bold = 1, Faint = 2, Italic = 4, Underline = 8, Strike = 16 };
    std::uint64_t row = 0;
    std::size_t from = 0, to = 0;
    std::uint32_t foreground = kText, background = kBackground;
    std::uint8_t look = 0;
    bool operator==(const RowStyle&) const = default;
};

class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual std::uint64_t rowCount() const = 0;
    // The text of `count` rows from `first` on (fewer at the end).
    virtual std::vector<std::u16string> rows(std::uint64_t first, std::size_t count) const = 0;
    // The parts of those rows to mark; none unless the source has some.
    virtual std::vector<RowMark> marks(std::uint64_t /*first*/, std::size_t /*count*/) const { return {}; }
    // How those rows are drawn where not plainly, in order; none unless the source has some.
    // The view asks for them right after their text.
    virtual std::vector<RowStyle> styles(std::uint64_t /*first*/, std::size_t /*count*/) const { return {}; }
};

// The text from one place to another of a source's rows, rows joined with CR LF; false (and
// nothing) when it would be more than `limit` characters. Both toolkits copy with it.
bool rowsText(const RowSource* source, std::pair<RowPoint, RowPoint> range, std::u16string& out, std::size_t limit);
// The same a piece at a time: appends the text of up to `rows` rows of the range from `row`
// on to `out` (CR LF before each but the range's first) and moves `row` past them, past the
// range's last once the range or the source ends; false (and `out` emptied) once `out`
// holds more than `limit` characters.
bool appendRowsText(const RowSource* source, std::pair<RowPoint, RowPoint> range, std::uint64_t& row, std::size_t rows,
                    std::u16string& out, std::size_t limit);

// Text for the clipboard, made a piece at a time in the system's own line breaks, so that
// putting it there takes no pass over it.
class ClipboardText {
  public:
    ClipboardText();
    ~ClipboardText();
    ClipboardText(ClipboardText&&) noexcept;
    ClipboardText& operator=(ClipboardText&&) noexcept;
    // Appends text whose line breaks are CR LF, each whole within a piece.
    void append(std::u16string_view text);

  private:
    friend class RowView;
    struct Text;
    std::unique_ptr<Text> text_;
};

// A key pressed in a view whose keys go to the program (a device's terminal): a key of its
// own (`named`), or what it types (`text`, also an input method's committed text), with the
// modifiers held. A control that Ctrl makes (Ctrl+C) comes as its character with `ctrl`.
struct KeyPress {
    enum class Named : std::uint8_t {
        None,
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
        Keypad0,  // the keypad's keys, 0-9, then . + - * / and its Enter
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
    Named named = Named::None;
    std::u16string text;
    bool shift = false, ctrl = false, alt = false;
};

// The clipboard's text, its line breaks CR LF.
std::u16string clipboardText();

// The face a view draws its rows in: a family and a size in points; an empty family or a
// size of 0 is the view's own (a face of one width with Japanese at two cells, in the
// dialog's size).
struct RowFont {
    std::u16string family;
    int points = 0;
    bool operator==(const RowFont&) const = default;
};
// The system's chooser of faces of one width, from the one given: the face chosen, none
// when the user cancels.
std::optional<RowFont> chooseRowFont(CDialog& owner, const RowFont& current);

class RowView {
  public:
    RowView(const CDialog& dialog, int id);
    // The rows the view shows; the source outlives the view's use of it.
    void setSource(const RowSource* source);
    // The source's rows changed (more at the end, or, with `anew`, all of them): the view
    // draws again, and at the end when it follows it. The horizontal scroll bar reaches
    // the widest row shown since the rows were last all anew (or fewer than before).
    void rowsChanged(bool anew = false);
    std::uint64_t topRow() const;
    int rowsInSight() const;
    bool followsEnd() const;
    // Puts `row` at the top (as near as the rows allow); the view follows the end again when
    // that brings the last row into sight.
    void scrollTo(std::uint64_t row);
    void scrollToEnd();
    // The selection, its start before its end; empty when they are the same place.
    std::pair<RowPoint, RowPoint> selection() const;
    void select(RowPoint from, RowPoint to);
    void selectAll();
    // The selected text, rows joined with CR LF; false (and nothing) when it would be more
    // than `limit` characters.
    bool selectedText(std::u16string& out, std::size_t limit) const;
    // Puts the text on the clipboard.
    void putOnClipboard(ClipboardText text);
    // Ctrl+C in the view carries out this command of the dialog (which copies).
    void setCopyCommand(int id);
    // A change of the view's size carries out this command of the dialog.
    void setResizeCommand(int id);
    // The face and its size. Ctrl+plus, Ctrl+minus and Ctrl+0 in the view, and the wheel
    // with Ctrl held, make it a point larger or smaller, or its size again (a zoom on top
    // of the size set); each change carries out the resize command, as the rows and the
    // columns in sight change with it.
    void setRowFont(const RowFont& font);
    RowFont rowFont() const;  // as drawn
    // With a sink, every key pressed in the view goes to it first, the dialog's own keys
    // (Tab, Enter, Escape, its shortcuts) too; a key it takes the view does nothing with.
    // None: the view's keys are its own again.
    void setKeySink(std::function<bool(const KeyPress&)> sink);
    // How many characters of the view's face fit across it; a row's height and a
    // character's width in pixels (the face has one width), and where the rows start.
    int columnsInSight() const;
    int rowHeight() const;
    int characterWidth() const;
    static constexpr int kLeftMargin = 2;
    // A short note drawn over the view's bottom right corner while it is scrolled back and
    // rows have been added since it last followed the end ("more arrived").
    void setArrivalNote(std::u16string note);
    bool showsArrivalNote() const;
    // A short note drawn over the view's top right corner while it is not empty: work the
    // rows wait on, and how far it has come.
    void setProgressNote(std::u16string note);
    std::u16string progressNote() const;

  private:
    DialogWindow* window_;
    int id_;
};

}  // namespace framework
