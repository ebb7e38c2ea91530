// Between the shared part of the framework and each toolkit's files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cdialog.h"

namespace framework {

// Marks a dialog as being in a modal run for its length.
class ModalRun {
  public:
    explicit ModalRun(CDialog* dialog);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

  private:
    CDialog* dialog_;
};

// The templates were drawn for a narrower face than some systems have: a static text that
// would be clipped gets the room it needs, within the dialog. Given the text's place
// (left, width) in the dialog, the width its text needs and whether it is centred, returns
// its new left edge and width.
struct Span {
    int left, width;
    bool operator==(const Span&) const = default;
};
Span widenedStaticText(Span text, int needed, bool centred, int dialogWidth);

// Counts a dialog shown, for the test driver.
void noteShown(int templateId);
int timesShown(int templateId);

// Calls onto the user-interface thread (ui_thread.cpp keeps their queue). The toolkit
// makes its way of waking that thread, once, on it; a wake-up makes the thread take the
// next call with takeUiThreadCall (empty when it was dropped; `more` tells whether others
// wait) and run it. runOnUiThreadAndWait runs fn there while the caller waits.
void startUiThreadWakeUps();
void wakeUiThread();
std::function<void()> takeUiThreadCall(bool& more);
void runOnUiThreadAndWait(const std::function<void()>& fn);

// The pop-up menu that is open, for the test driver: its items, and a choice the driver
// made (the toolkit's popUp returns it when the menu closed without one of its own).
struct OpenMenu {
    const std::vector<MenuItem>* items = nullptr;
    int pendingChoice = 0;
};
OpenMenu& openMenu();
// Closes the open pop-up menu (with its submenus).
void closeOpenMenu();

// Set by the toolkit's UiApplication.
void setProgramName(std::string name);

// The toolkit's message box: the text, the caption, OK and the exclamation icon; returns
// when the user has closed it.
// Over `owner` when it is shown, else over the active window.
void showMessageBox(const std::u16string& text, const std::u16string& caption, const CDialog* owner);

}  // namespace framework
