// A small dialog framework: dialogs built from a template in res/, controls found by
// numeric identifier, a modal run with end codes, data exchange between members and
// controls, the default OK and Cancel actions on Enter and Escape, handlers bound by
// control identifier, private messages posted from any thread, and timers.
//
// The windows of the program speak only to this header. Each toolkit has its own files
// behind it (framework/qt/, framework/win32/); the build picks one set.
#pragma once

#include "framework/row_view.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui_thread.h"
#include "res/dialog_templates.h"

#pragma push_macro("IDOK")
#pragma push_macro("IDCANCEL")
#pragma push_macro("WM_APP")
#undef IDOK
#undef IDCANCEL
#undef WM_APP

namespace framework {

using res::IDCANCEL;
using res::IDOK;

// WM_APP; private messages are numbered WM_APP + n.
constexpr int WM_APP = 0x8000;

class CDialog;
class DialogWindow;  // the toolkit's window of a dialog

// Keys a dialog can take wherever the focus is in it (onKey), and that tests press.
enum class Key {
    Return,
    Escape,
    F,
    F3,
    A,
    C,
    T,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    F1,
    F2,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Plus,  // the zoom keys of a row view
    Minus,
    Zero,
};
enum KeyModifier : unsigned { kCtrl = 1, kShift = 2 };

// Moves member strings to and from edit controls: to the controls when saving is false,
// to the members when it is true.
class DataExchange {
  public:
    DataExchange(CDialog& dialog, bool save) : dialog_(dialog), save_(save) {}
    void text(int controlId, std::u16string& member);

  private:
    CDialog& dialog_;
    bool save_;
};

// The controls of a dialog, by identifier; for the user-interface thread while the
// dialog's window exists. Text crosses in UTF-16; a multi-line box's line breaks are CR LF.

// A list view in report view: rows of columns, any number selected.
class ListView {
  public:
    ListView(const CDialog& dialog, int id);
    void insertColumn(int column, std::u16string_view title, int widthPixels);
    // Widens a column, if need be, so that every row's text in it shows whole.
    void fitColumn(int column);
    int count() const;
    void clear();
    void insertRow(int row, std::u16string_view firstColumn);
    void setText(int row, int column, std::u16string_view text);
    std::u16string text(int row, int column) const;
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);

  private:
    DialogWindow* window_;
    int id_;
};

// A drop-down list.
class ComboBox {
  public:
    ComboBox(const CDialog& dialog, int id);
    int count() const;
    void clear();
    void addString(std::u16string_view text);
    int currentIndex() const;  // -1 when none is chosen
    void setCurrentIndex(int index);
    std::u16string text(int index) const;
    // The text typed into a box that takes typing (a kDropDown box), or of the item chosen.
    std::u16string editText() const;
    void setEditText(std::u16string_view text);

  private:
    DialogWindow* window_;
    int id_;
};

// An item of a pop-up menu: a command (its id), a separator (id 0 and no submenu), or a
// submenu.
struct MenuItem {
    int id = 0;
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuItem> submenu;
    std::u16string key;  // the key that does the same ("Ctrl+C"), shown beside the text

    MenuItem withKey(std::u16string k) && {
        key = std::move(k);
        return std::move(*this);
    }
    // The text as a menu shows it: the key after a tab, which both systems' menus align.
    std::u16string shownText() const { return key.empty() ? text : text + u"\t" + key; }

    static MenuItem command(int id, std::u16string text, bool checked = false, bool enabled = true) {
        MenuItem m;
        m.id = id, m.text = std::move(text), m.checked = checked, m.enabled = enabled;
        return m;
    }
    static MenuItem separator() { return MenuItem(); }
    static MenuItem sub(std::u16string text, std::vector<MenuItem> items) {
        MenuItem m;
        m.text = std::move(text), m.submenu = std::move(items);
        return m;
    }
};

// A file type the save dialog offers: its description and pattern ("*.txt").
struct FileType {
    std::u16string label;
    std::u16string pattern;
};

// The system's save dialog, owned by the dialog: the path chosen (and in `chosenType` the
// index of the type chosen), or an empty string when the user cancelled.
std::u16string saveFileName(const CDialog& owner, std::u16string_view title, std::u16string_view suggestedName,
                            const std::vector<FileType>& types, int& chosenType);

// The system's open dialog, owned by the dialog: an existing file's path, or an empty
// string when the user cancelled.
std::u16string openFileName(const CDialog& owner, std::u16string_view title);
// The system's folder chooser, owned by the dialog: the folder's path, or an empty string
// when the user cancelled.
std::u16string folderName(const CDialog& owner, std::u16string_view title);

// An edit box, of one line or of many.
class EditBox {
  public:
    EditBox(const CDialog& dialog, int id);
    std::u16string text() const;
    void setText(std::u16string_view text);
    // Adds text at the end without keeping it for undo; the caret follows to the end and
    // the box scrolls to it.
    void append(std::u16string_view text);
    void moveCaretToEnd();
    void copy();  // the selection to the clipboard
    void cut();
    void paste();
    void selectAll();
    // In a box of many lines that takes Enter: Enter runs the command `id` instead of
    // breaking the line, and Ctrl+Enter breaks it; 0 gives Enter back to the box.
    void setReturnCommand(int id);
    int caret() const;  // in characters from the start
    void setCaret(int position);
    // Whether typing goes through the system's input method (composition of Japanese).
    void setInputMethodEnabled(bool enabled);
    bool inputMethodEnabled() const;
    // Characters above `highest` cannot be typed or pasted into the box.
    void acceptOnlyUpTo(char16_t highest);

  private:
    DialogWindow* window_;
    int id_;
};

class CDialog {
  public:
    explicit CDialog(int templateId, CDialog* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    int templateId() const { return template_.id; }

    // Runs the dialog modally and returns the code it ended with. OnInitDialog runs before
    // the window is shown; a dialog that ends there is never shown. Returns -1 when the
    // dialog cannot be created.
    int DoModal();
    // Shows the dialog without a modal run: OnInitDialog runs first (a dialog that ends
    // there is never shown, and Create returns false); then the window, a window of its
    // own that no other owns, takes the keyboard and the mouse beside the others (the
    // modal runs of other windows hold it no more than their owners hold it) until it ends
    // (EndDialog, its OK or Cancel), when it goes and `ended` runs with the code, later, on
    // the user-interface thread (where the dialog object may then be destroyed).
    // A modal run (DoModal) holds its owner and the owner's owners only, on every toolkit.
    bool Create(std::function<void(int code)> ended = {});
    bool isModeless() const { return modeless_; }
    // Ends the modal run (or a window made by Create) with the code. Hides a window that
    // is not in a run.
    void EndDialog(int code);
    bool UpdateData(bool save);

    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    // Shows or hides a control; a hidden control takes no input and no room in tab order.
    void ShowItem(int id, bool show);
    bool IsItemVisible(int id) const;
    // The text of a static text or a button.
    void SetItemText(int id, std::u16string_view text);
    std::u16string GetItemText(int id) const;
    // A check box's state (a click on it changes it, then runs its command).
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool checked);
    // Gives a control the keyboard focus (an edit box's text is then selected, as Tab does).
    void GotoDlgCtrl(int id);
    // Whether the control has the keyboard focus.
    bool HasFocus(int id) const;
    void SetWindowText(std::u16string_view text);
    std::u16string GetWindowText() const;
    bool IsWindowVisible() const;
    // Shows the window above the others, restored if it was minimised, and in front of it
    // the dialog or message box that it waits on, which takes the keyboard.
    void BringToFront();
    // Whether a modal dialog, message box or file dialog that this window owns waits for
    // an answer (the window takes no input meanwhile).
    bool IsWaitingOnDialog() const;
    // The program's icon on the window's caption and task-bar entry.
    void SetProgramIcon();

    // Posts a private message to this dialog from any thread; its handler runs on the
    // user-interface thread, after the calls and messages posted before it. A message for
    // a window that has ended is dropped.
    void PostMessage(int message);
    // A timer of this window: its handler runs every `ms` milliseconds until KillTimer.
    void SetTimer(int id, int ms);
    void KillTimer(int id);

    // Runs a control's command as a click or the keyboard would.
    void command(int id);
    // For the toolkit: a key pressed anywhere in the window, before the control with the
    // focus or the dialog's own Enter and Escape take it; true when a handler took it.
    bool keyPressed(Key key, unsigned modifiers);

    DialogWindow& window() const { return *window_; }

    // For the toolkit: whether the window is resizable, and where a control goes when the
    // window is `dx`, `dy` larger than its template (x, y, width, height in pixels).
    bool resizable() const { return !anchors_.empty(); }
    struct Rect {
        int x, y, width, height;
        bool operator==(const Rect&) const = default;
    };
    // The window's place on the screen, its frame included, and moving it (never smaller
    // than its smallest size); its smallest size (x and y 0); the work area of its screen
    // (the screen without the task bars).
    Rect GetWindowRect() const;
    void MoveWindow(Rect r);
    Rect smallestWindowSize() const;
    Rect workArea() const;
    Rect anchored(int controlId, Rect atTemplateSize, int dx, int dy) const;
    // A band of controls shows or hides as one (see band()).
    void ShowBand(int bandId, bool show);
    bool IsBandShown(int bandId) const;
    // For the toolkit: measures the bands from the controls' places at the template's size
    // (pixels), and how much taller the shown bands make the window.
    void measureBands(const std::map<int, Rect>& templateRects);
    int shownBandsHeight() const;
    // For the toolkit: whether a control has a menu of the program's, and showing it with
    // the toolkit's `popUp` (which returns the id chosen, or 0); the command chosen runs.
    bool hasContextMenu(int id) const { return contextMenus_.count(id) > 0; }
    void contextMenu(int id, const std::function<int(const std::vector<MenuItem>&)>& popUp);

  protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}
    virtual void OnOK();
    virtual void OnCancel();

    // Handlers of a control's command (a button click, Enter, Escape), of a list's
    // selection changes, of private messages and of timers.
    void onCommand(int id, std::function<void()> handler) { commands_[id] = std::move(handler); }
    void onSelectionChange(int id, std::function<void()> handler) { selectionChanges_[id] = std::move(handler); }
    // Runs when a list's row is double-clicked, with the row.
    void onRowActivate(int id, std::function<void(int row)> handler) { rowActivations_[id] = std::move(handler); }
    // Runs when an edit box's text changes (by the user or the program).
    void onTextChange(int id, std::function<void()> handler) { textChanges_[id] = std::move(handler); }
    // Runs when a drop-down list is about to open (by the mouse or the keyboard), before it
    // shows its items: the handler may fill it anew.
    void onDropDown(int id, std::function<void()> handler) { dropDowns_[id] = std::move(handler); }
    void onMessage(int message, std::function<void()> handler) { messages_[message] = std::move(handler); }
    void onTimer(int id, std::function<void()> handler) { timers_[id] = std::move(handler); }
    // A key (with kCtrl and kShift) anywhere in the window: the handler runs and returns
    // whether it took the key; when it did not, the key does what it does without it
    // (Escape cancels, Enter runs the default command, others go to the control). A
    // handler that does not take the key changes nothing: it may be asked again.
    void onKey(Key key, unsigned modifiers, std::function<bool()> handler) {
        keys_[{key, modifiers}] = std::move(handler);
    }
    // Makes the window resizable (and maximisable), never smaller than its template: a
    // control given edges keeps its distance to those edges of the window; the others
    // keep their place from the top left.
    enum Edge : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
    void anchor(int controlId, unsigned edges) { anchors_[controlId] = edges; }
    // A band: controls (hidden in the template, placed where they show) that ShowBand
    // shows and hides as one, in room of their own: while the band shows, the window is
    // taller by the band's height (its controls' with the gap above them) and every other
    // control from the band's top down sits lower by as much. For a resizable window.
    void band(int bandId, std::vector<int> controlIds) { bands_[bandId].ids = std::move(controlIds); }
    // The pop-up menu of a control (the right button, Shift+F10, the menu key), made when
    // it opens; the item chosen runs as a command of its id.
    void onContextMenu(int controlId, std::function<std::vector<MenuItem>()> build) {
        contextMenus_[controlId] = std::move(build);
    }

  private:
    friend class DialogWindow;
    friend class ListView;
    friend class ComboBox;
    friend class EditBox;
    friend class RowView;
    friend class ModalRun;
    // Called by the toolkit at the start of a modal run, before the window is shown: runs
    // OnInitDialog (`focusChosen` is what it returned). False when the dialog ended there:
    // it is then never shown, and the run returns endCode().
    bool startRun(bool& focusChosen);
    // In a modal run and past OnInitDialog: the window is shown.
    bool shownInRun() const { return run_ == Run::Shown; }
    int endCode() const { return endCode_; }
    // The toolkit's part of EndDialog.
    void endWindow(int code);
    // The toolkit's part of ShowBand: the window grows (or shrinks) and lays out again.
    void bandsChanged(int taller);
    // For the toolkit: a window made by Create has gone.
    void modelessEnded();
    // A control id that the template does not have is a mistake in the program: it is
    // reported and the program ends, on every toolkit (tests see it fail).
    void requireControl(int id) const;
    void selectionChanged(int id);
    void rowActivated(int id, int row);
    void textChanged(int id);
    void dropDownOpening(int id);
    void message(int message);
    void timer(int id);

    const res::DialogTemplate& template_;
    CDialog* parent_;
    // The modal run: the same rules on every toolkit.
    enum class Run { None, Initialising, Shown };
    Run run_ = Run::None;
    bool modeless_ = false;
    std::function<void(int)> ended_;  // of a window made by Create
    bool endedInInit_ = false;
    int endCode_ = 0;
    std::unique_ptr<DialogWindow> window_;
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<void()>> selectionChanges_;
    std::map<int, std::function<void(int)>> rowActivations_;
    std::map<int, std::function<void()>> textChanges_;
    std::map<int, std::function<void()>> dropDowns_;
    std::map<int, std::function<void()>> messages_;
    std::map<int, std::function<void()>> timers_;
    std::map<int, std::function<std::vector<MenuItem>()>> contextMenus_;
    std::map<int, unsigned> anchors_;
    struct Band {
        std::vector<int> ids;
        bool shown = false;
        int top = 0, height = 0;  // pixels, measured by the toolkit
    };
    std::map<int, Band> bands_;
    std::map<std::pair<Key, unsigned>, std::function<bool()>> keys_;
};

// Every control is reached through one of these, on the user-interface thread only.
inline ListView::ListView(const CDialog& dialog, int id) : window_(dialog.window_.get()), id_(id) {
    VX_ASSERT_UI_THREAD();
}
inline ComboBox::ComboBox(const CDialog& dialog, int id) : window_(dialog.window_.get()), id_(id) {
    VX_ASSERT_UI_THREAD();
}
inline EditBox::EditBox(const CDialog& dialog, int id) : window_(dialog.window_.get()), id_(id) {
    VX_ASSERT_UI_THREAD();
}
inline RowView::RowView(const CDialog& dialog, int id) : window_(dialog.window_.get()), id_(id) {
    VX_ASSERT_UI_THREAD();
}

// The dialogs in a modal run, innermost last (for the user-interface thread).
const std::vector<CDialog*>& modalDialogs();

}  // namespace framework

#pragma pop_macro("WM_APP")
#pragma pop_macro("IDCANCEL")
#pragma pop_macro("IDOK")
