// The serial line's settings window: speed (a usual one from the list, or any number
// typed), data bits, parity, stop bits and flow control. It checks what it can itself
// (a speed, a framing the line can send) and leaves the rest to the port.
#pragma once

#include "framework/cdialog.h"
#include "platform/serial_settings.h"

class lineSettingsDialog : public framework::CDialog {
  public:
    explicit lineSettingsDialog(CDialog* parent = nullptr);
    // What the window shows when it opens, and what was chosen when it ends with OK.
    platform::SerialSettings settings;

  protected:
    bool OnInitDialog() override;

  private:
    void onOk();
};
