// 接続先を指定…: an address the user gives (a host name, an IPv4 or IPv6 address), its
// port, and what it speaks (raw TCP, telnet, or RFC 2217 for a serial port far away).
#pragma once

#include <optional>

#include "framework/cdialog.h"
#include "ui/terminal/link_target.h"

class connectToDialog : public framework::CDialog {
  public:
    explicit connectToDialog(CDialog* parent = nullptr);
    // What the window shows when it opens, and what was chosen when it ends with OK.
    ui::NetworkTarget target{"", 2217, links::Telnet::ComPort};

  protected:
    bool OnInitDialog() override;

  private:
    void onOk();
};

// An address as typed: spaces around dropped, and brackets around an IPv6 one; none when
// nothing is left or what is left holds a space or a control.
std::optional<std::string> hostOf(const std::u16string& typed);
