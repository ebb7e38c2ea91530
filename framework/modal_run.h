// For the toolkits' files: marks a dialog as being in a modal run for its length.
#pragma once

#include "cdialog.h"

namespace framework {

class ModalRun {
  public:
    explicit ModalRun(CDialog* dialog);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

  private:
    CDialog* dialog_;
};

}  // namespace framework

namespace framework {
// Counts a dialog shown, for the test driver.
void noteShown(int templateId);
int timesShown(int templateId);
}  // namespace framework
