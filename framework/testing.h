// Driving the real dialogs from tests and tools, the same way on every toolkit: actions
// that run when a condition holds (a modal run does not return to its caller until the
// dialog ends), clicks, keys and typing as the user gives them, and pictures of windows.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "cdialog.h"

namespace framework::testing {

// A pending action; cancel() drops it if it has not run.
class Watch {
  public:
    Watch() = default;
    explicit Watch(int id) : id_(id) {}
    void cancel();

  private:
    int id_ = 0;
};

// Runs action once, when condition first holds (polled on the user-interface thread).
Watch when(std::function<bool()> condition, std::function<void()> action);
// Runs action every `ms` milliseconds until cancelled.
Watch every(int ms, std::function<void()> action);
// Drops every watch still pending (a test that ended, or timed out, leaves none behind to
// act on the next test's windows).
void cancelAllWatches();
// Runs action once, as soon as the innermost modal dialog is shown and has the template.
Watch whenShown(int templateId, std::function<void(CDialog&)> action);
// The innermost dialog in a modal run, if it is shown.
CDialog* activeModal();
// The dialog in a modal run whose window is active (in front, with the keyboard), if any.
CDialog* foregroundDialog();
// Whether a modal run (a dialog, a message box) holds the dialog's window now, so that it
// takes no input from the user.
bool isHeldByModal(const CDialog& dialog);
// Whether the dialog's window is the active one (in front, with the keyboard).
bool isActive(const CDialog& dialog);
// How often a dialog of the template has been shown so far.
int shownCount(int templateId);

// Ends every modal run with -1 and a test failure report when the test has not ended
// them within 20 s, so that a test that goes wrong cannot hang.
class ModalWatchdog {
  public:
    explicit ModalWatchdog(std::function<void()> onTimeout);
    ~ModalWatchdog();

  private:
    Watch watch_;
};

// A click on a button; returns when its command has run (which may include a modal run).
void click(CDialog& dialog, int id);
// The same click, delivered later through the event queue, so that it can open a modal
// run without holding the caller.
void clickLater(CDialog& dialog, int id);
using framework::Key;
// A key pressed (with kCtrl and kShift held) while the control (or, with id 0, the
// control that has it in the dialog) has the focus. It is delivered as the keyboard
// delivers it: its effect may come after the call returns.
void pressKey(CDialog& dialog, int id, Key key, unsigned modifiers = 0);
// The left mouse button in a control, at (x, y) of its client area (a scroll area's
// viewport), with kShift held or not: pressed, moved while held, released, double-clicked.
// Delivered as input is: its effect may come after the call returns.
enum class Mouse { Press, MoveHeld, Release, DoubleClick };
void mouse(CDialog& dialog, int id, Mouse action, int x, int y, unsigned modifiers = 0);
// Whether the window shows an icon in its title bar and on the taskbar.
bool showsIcon(CDialog& dialog);
// How many pixels of a control, as it is on the screen, are of the colour 0xRRGGBB or near
// it (text is smoothed at its edges).
int pixelsNearColour(CDialog& dialog, int id, std::uint32_t rgb);
inline bool nearColour(std::uint32_t pixel, std::uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
        if (a - b > 48 || b - a > 48) return false;
    }
    return true;
}
// A point in the middle of a list's row, in the coordinates mouse() takes.
std::pair<int, int> rowPoint(CDialog& dialog, int id, int row);
// Characters typed into a control with the focus; '\n' is the Return key.
void typeText(CDialog& dialog, int id, std::u16string_view text);
// Opens a control's pop-up menu as the user does: with the right button, or from the
// keyboard (Shift+F10). Delivered as input is: the menu opens after the call returns.
void openContextMenu(CDialog& dialog, int id, bool byKeyboard);
// The items of the pop-up menu that is open (none when no menu is), and choosing one of
// them as the user would (0 closes the menu without a choice).
std::vector<MenuItem> openMenuItems();
void chooseFromOpenMenu(int id);
// Opens a drop-down list as a click on it does (its dialog hears of it first), and closes
// it again.
void openDropDown(CDialog& dialog, int id);
// Resizes the window so that its client area is width x height pixels, as dragging its
// border does (not below its smallest size); where the client area and a control are.
void resizeWindow(CDialog& dialog, int width, int height);
CDialog::Rect clientRect(CDialog& dialog);
CDialog::Rect controlRect(CDialog& dialog, int id);
// Saves a picture of the window as the user sees it (PNG on both toolkits); returns
// the path written, or an empty string.
std::string savePicture(CDialog& dialog, const std::string& pathWithoutExtension);
// The same of the whole screen (a pop-up menu is a window of its own).
std::string saveScreenPicture(const std::string& pathWithoutExtension);
// The text the clipboard holds (line breaks as CR LF).
std::u16string clipboardText();

}  // namespace framework::testing
