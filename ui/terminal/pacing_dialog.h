// The pauses a terminal makes between what it sends (for a device without flow control,
// whose input buffer a pasted script would overrun): after each character and after each
// line, in milliseconds, 0 to 10000 each.
#pragma once

#include "framework/cdialog.h"
#include "link/send_queue.h"

class pacingDialog : public framework::CDialog {
  public:
    explicit pacingDialog(CDialog* parent = nullptr);
    // What the window shows when it opens, and what was chosen when it ends with OK.
    links::SendQueue::Pacing pacing;

  protected:
    bool OnInitDialog() override;

  private:
    void onOk();
};
