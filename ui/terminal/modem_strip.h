// A serial window's modem lines (制御線 in the receive box's menu; hidden at first): a
// narrow strip over the send box with toggles for DTR and RTS and lamps for CTS, DSR, DCD
// and RI, and the menu's ブレーク送信.
//
// While the strip shows, a timer reads the port's lines every 20 ms, so that a lamp
// follows its line within a few tens of ms; hidden, the strip costs nothing. The toggles
// show what the window asked the port for (until then, what the port holds: DTR as the
// port has it, RTS off); with RTS/CTS flow control RTS is the driver's and its toggle is
// disabled. A port without modem lines (a pseudo-terminal) shows the strip disabled. A
// break holds the line for 250 ms on a timer: the window never waits on it.
#pragma once

#include <chrono>

#include "framework/cdialog.h"
#include "platform/serial_port.h"
#include "ui/terminal/connection.h"

namespace ui {

class ModemStrip {
  public:
    static constexpr int kPollMs = 20;
    static constexpr int kBreakMs = 250;

    ModemStrip(framework::CDialog& window, Connection& connection) : window_(window), connection_(connection) {}

    bool shown() const { return shown_; }
    // 制御線: shows the strip, or hides it.
    void toggle();
    // kModemTimer: the lamps and toggles follow the port.
    void poll();
    // A toggle was clicked: the port's output follows it (or the toggle returns, with a
    // message, when the port cannot).
    void toggled(platform::ModemLine line);
    // ブレーク送信; kBreakTimer ends the break once 250 ms have passed (a timer may come
    // a little early).
    void sendBreak();
    void breakTick();
    bool breaking() const { return breaking_; }
    // The window ends: a break under way ends first.
    void end();

  private:
    framework::CDialog& window_;
    Connection& connection_;
    bool shown_ = false;
    bool breaking_ = false;
    std::chrono::steady_clock::time_point breakStarted_;

    void endBreak();
};

}  // namespace ui
