// What a terminal window sends of the macros (ui/terminal/macros.h): a macro's key, a
// repeating macro's period, and the automatic replies to what arrives. It sends through
// the connection's link as the send box does (in the view's encoding, the chosen line
// break, marked for the local echo) and never touches the send box, the files or the title
// (it tells the window when its title text changes).
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/cdialog.h"
#include "ui/terminal/connection.h"
#include "ui/terminal/macros.h"
#include "ui/terminal/receive_pane.h"
#include "ui/terminal/send_text.h"

namespace ui {

class MacroSender {
  public:
    // `options` are the window's send options; `changed` runs when titleSuffix() changes.
    MacroSender(framework::CDialog& window, Connection& connection, ReceivePane& pane, const SendOptions& options,
                std::function<void()> changed)
        : window_(window), connection_(connection), pane_(pane), options_(options), changed_(std::move(changed)) {}

    // A macro's key (0 is F1): false when no macro is on it (the key is not taken). A
    // repeating macro starts repeating, or stops when it repeats already.
    bool key(int key);
    // kRepeatTimer: a repeating macro goes out when it is due and the one before has left
    // the link (never two behind a slow device); a late one at once, the period from there.
    void repeatTick();
    // Stops a repeat (切断, a lost device, the window's end).
    void stopRepeat();
    bool repeating() const { return repeatingKey_ >= 0; }
    // What arrived: each automatic reply that is on goes out once for each time its
    // pattern is found, across chunks, a chunk's replies of a rule in one send. Replies
    // due faster than the link takes them are dropped past kMostPendingReplies bytes
    // waiting in the link (the window is told once, by `WM_TERM_REPLIES_DROPPED`);
    // replies due on a link that failed or was lost are dropped without a word (the
    // link's own message tells of it).
    void received(std::string_view chunk);
    static constexpr std::size_t kMostPendingReplies = 64 * 1024;
    // What the title says of a repeat.
    std::u16string titleSuffix() const;
    // The row of buttons under the send box (マクロのボタン; hidden at first), one for each
    // key, named as its macro (a key without one shows its name, disabled); a repeating
    // macro's button shows "■" before its name. The window makes them its band kButtonBand.
    static constexpr int kButtonBand = 1;
    static constexpr std::array<int, kMacroKeys> kButtons = [] {
        std::array<int, kMacroKeys> ids{};
        for (int k = 0; k < kMacroKeys; ++k) ids[k] = res::IDC_MACRO_BUTTON_FIRST + k;
        return ids;
    }();
    void toggleButtons();
    bool buttonsShown() const { return window_.IsBandShown(kButtonBand); }

  private:
    bool send(const Macro& macro);
    void showButtons();
    void macrosChanged();
    void changed() {
        showButtons();
        changed_();
    }

    framework::CDialog& window_;
    Connection& connection_;
    ReceivePane& pane_;
    const SendOptions& options_;
    std::function<void()> changed_;
    // The repeating macro (its key, -1 when none), its period and when it is next due.
    int repeatingKey_ = -1;
    std::chrono::milliseconds repeatPeriod_{0};
    std::chrono::steady_clock::time_point repeatNext_;
    // The automatic replies' watches, for the rules and the encoding they were made for.
    std::vector<PatternWatch> watches_;
    std::vector<AutoReply> watchedRules_;
    platform::TextEncoding watchedEncoding_ = platform::TextEncoding::System;
    bool droppedTold_ = false;  // the window was told that replies were dropped
    // New macros: a repeat whose macro no longer repeats stops, one that does takes its
    // new period; the buttons are named anew.
    MacrosWatch macrosChanged_{[this] { macrosChanged(); }};
};

}  // namespace ui
