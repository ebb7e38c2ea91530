// Between the shared part of the framework and each toolkit's files.
#pragma once

#include <string>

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

// Counts a dialog shown, for the test driver.
void noteShown(int templateId);
int timesShown(int templateId);

// Set by the toolkit's UiApplication.
void setProgramName(std::string name);

// The toolkit's message box: the text, the caption, OK and the exclamation icon; returns
// when the user has closed it.
void showMessageBox(const std::u16string& text, const std::u16string& caption);

}  // namespace framework
