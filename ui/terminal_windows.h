// The terminal windows of the main window: one per device and one per serial port, each a
// window of its own beside the main window (which stays usable), brought to the front when
// its device is connected again, tiled on request, and ended with the main window.
//
// It owns the terminal objects and the rule for ending the program while they work; it
// never touches a terminal's link, history or files (each window ends itself as its 切断
// does).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/cdialog.h"
#include "ui/terminal/link_target.h"

class terminalDialog;

namespace ui {

class TerminalWindows {
  public:
    explicit TerminalWindows(framework::CDialog& mainWindow);
    // Ends every window still open.
    ~TerminalWindows();
    TerminalWindows(const TerminalWindows&) = delete;
    TerminalWindows& operator=(const TerminalWindows&) = delete;

    // The window of the target's device or port comes to the front; without one, a window
    // opens for it (`linkMode` is the main window's choice it was made from). A window
    // whose link cannot be opened says so and never shows.
    void open(int linkMode, const LinkTarget& target);
    // The windows open now, in the order they were opened.
    std::vector<terminalDialog*> windows() const;

    // Whether the program may end now. A window that waits on a dialog of its own comes
    // to the front with it, and the program goes on; while a window saves or sends a
    // file, the user is asked (終了 ends, 続行 goes on).
    bool mayEnd();
    // Whether a key (Enter, Escape) may end the program now: while windows are open and
    // none of them works (which mayEnd asks about), the user is asked (終了 ends, 続行
    // goes on).
    bool mayEndByKey();
    // Ends every window as its 切断 does: every link closed, every log complete on disk,
    // every thread of theirs ended.
    void endAll();
    // The windows tiled over the work area of the main window's screen, beside the main
    // window, which goes to its left edge (over the whole area when there is no room).
    void tile();

  private:
    struct Open {
        std::size_t kind;  // the target's
        std::u16string device;
        std::unique_ptr<terminalDialog> window;
    };
    void ended(terminalDialog* window);
    // Where a new window goes: a step down and right of the last one, if that fits.
    void placeBesideTheLast(terminalDialog& window);

    framework::CDialog& main_;
    std::vector<Open> open_;
};

// The places of n windows tiled over the work area, in rows from the top left: the
// number of columns that gives the windows the most room for their smallest size. A
// window never gets less than its smallest size; where n of them do not fit, they
// overlap in the same grid.
std::vector<framework::CDialog::Rect> tiledPlaces(int n, framework::CDialog::Rect area,
                                                  framework::CDialog::Rect smallest);

}  // namespace ui
