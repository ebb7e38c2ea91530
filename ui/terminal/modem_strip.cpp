/*
 * Shows a port's modem lines in a window and sends timed breaks, each on its own timer. While the
 * strip is shown, repeated polls copy the port's state into the lamps and toggles; a click goes to
 * the port first and is then polled back. The break keeps its own flag and start time, so it runs
 * whether or not the strip is visible.
 */
#include "ui/terminal/modem_strip.h"

#include "framework/message_box.h"
#include "res/strings.h"
#include "ui/terminal/terminal_ids.h"

namespace ui {

namespace {

struct Lamp {
    int id;
    platform::ModemLine line;
    const char16_t* name;
};
constexpr Lamp kLamps[] = {{res::IDC_CTS_LAMP, platform::kCts, u"CTS"},
                           {res::IDC_DSR_LAMP, platform::kDsr, u"DSR"},
                           {res::IDC_DCD_LAMP, platform::kDcd, u"DCD"},
                           {res::IDC_RI_LAMP, platform::kRi, u"RI"}};
constexpr int kStrip[] = {res::IDC_DTR,      res::IDC_RTS,      res::IDC_CTS_LAMP,
                          res::IDC_DSR_LAMP, res::IDC_DCD_LAMP, res::IDC_RI_LAMP};

}  // namespace

void ModemStrip::toggle() {
    shown_ = !shown_;
    for (int id : kStrip) window_.ShowItem(id, shown_);
    if (shown_) {
        // Polled at once, so the strip does not open with stale lamps until the first timer tick.
        poll();
        window_.SetTimer(kModemTimer, kPollMs);
    } else {
        window_.KillTimer(kModemTimer);
    }
}

void ModemStrip::poll() {
    const std::optional<unsigned> lines = connection_.modemLines();
    // Without lines every bit reads 0, so the lamps turn hollow, and has_value() below disables
    // them.
    const unsigned on = lines.value_or(0);
    for (const Lamp& lamp : kLamps) {
        const std::u16string text = std::u16string(on & lamp.line ? u"● " : u"○ ") + lamp.name;
        if (window_.GetItemText(lamp.id) != text) window_.SetItemText(lamp.id, text);
        if (window_.IsItemEnabled(lamp.id) != lines.has_value()) window_.EnableItem(lamp.id, lines.has_value());
    }
    const platform::ModemOutputs asked = connection_.outputs();
    const bool dtr = asked.dtr.value_or(on & platform::kDtr);
    const bool rtsFlow = connection_.rtsIsFlowControls();
    // Under flow control the toggle shows the line itself; otherwise the state asked for wins and
    // the line is only the fallback.
    const bool rts = rtsFlow ? (on & platform::kRts) != 0 : asked.rts.value_or(on & platform::kRts);
    const auto show = [this](int id, bool checked, bool enabled) {
        if (window_.IsDlgButtonChecked(id) != checked) window_.CheckDlgButton(id, checked);
        if (window_.IsItemEnabled(id) != enabled) window_.EnableItem(id, enabled);
    };
    show(res::IDC_DTR, dtr, lines.has_value());
    show(res::IDC_RTS, rts, lines.has_value() && !rtsFlow);
}

void ModemStrip::toggled(platform::ModemLine line) {
    const int id = line == platform::kDtr ? res::IDC_DTR : res::IDC_RTS;
    if (!connection_.setOutput(line, window_.IsDlgButtonChecked(id))) {
        framework::AfxMessageBox(res::IDS_MODEM_LINE_FAILED);
    }
    poll();  // the toggle shows what the port holds
}

void ModemStrip::sendBreak() {
    // A second request during a break is dropped and does not lengthen it.
    if (breaking_) return;
    if (!connection_.setBreak(true)) {
        framework::AfxMessageBox(res::IDS_BREAK_FAILED);
        return;
    }
    breaking_ = true;
    breakStarted_ = std::chrono::steady_clock::now();
    window_.SetTimer(kBreakTimer, kBreakMs);
}

void ModemStrip::breakTick() {
    using namespace std::chrono;
    const auto held = duration_cast<milliseconds>(steady_clock::now() - breakStarted_);
    // A tick that comes early, at 240 ms, sets the timer again for the remaining 10 ms.
    if (held.count() < kBreakMs)
        window_.SetTimer(kBreakTimer, static_cast<int>(kBreakMs - held.count()));
    else
        endBreak();
}

void ModemStrip::endBreak() {
    window_.KillTimer(kBreakTimer);
    // Lets end() call this with no break running, without touching the port.
    if (!breaking_) return;
    breaking_ = false;
    connection_.setBreak(false);
}

void ModemStrip::end() {
    endBreak();
    window_.KillTimer(kModemTimer);
}

}  // namespace ui
