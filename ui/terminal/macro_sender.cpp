#include "ui/terminal/macro_sender.h"

#include <algorithm>

#include "framework/message_box.h"
#include "link/link_messages.h"
#include "res/strings.h"
#include "ui/private_messages.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/text.h"

namespace ui {

bool MacroSender::key(int key) {
    const Macro& macro = macros()[key];
    if (!defined(macro)) return false;
    if (macro.repeatMs <= 0) {
        send(macro);
        return true;
    }
    // Noted before stopRepeat() clears repeatingKey_. The key that repeats already only stops;
    // another repeating key ends the first repeat and starts its own.
    const bool stopping = repeatingKey_ == key;
    stopRepeat();
    if (stopping || !connection_.isOpen()) return true;
    repeatingKey_ = key;
    repeatPeriod_ = std::chrono::milliseconds(macro.repeatMs);
    repeatNext_ = std::chrono::steady_clock::now();
    // The timer only polls, and repeatNext_ decides when to send. Half the period, held to at most
    // 10 ms, is 5 ms for a period of 10 and 10 ms for one of 1000.
    window_.SetTimer(kRepeatTimer, std::clamp(macro.repeatMs / 2, 1, 10));
    changed();
    repeatTick();
    return true;
}

void MacroSender::repeatTick() {
    if (repeatingKey_ < 0) return;
    links::Link* link = connection_.link();
    if (!connection_.isOpen() || !link) return stopRepeat();
    const auto now = std::chrono::steady_clock::now();
    if (now < repeatNext_ || link->sendPending() > 0) return;
    if (!send(macros()[repeatingKey_])) return stopRepeat();
    // Counted from the due time, so small delays do not add up: due at 1000 with a period of 100
    // and sent at 1030, it is next due at 1100. Sent at 1250, 1100 is already past, so it becomes
    // 1250 and the missed periods are not made up in a burst.
    repeatNext_ += repeatPeriod_;
    if (repeatNext_ < now) repeatNext_ = now;
}

void MacroSender::stopRepeat() {
    if (repeatingKey_ < 0) return;
    repeatingKey_ = -1;
    window_.KillTimer(kRepeatTimer);
    changed();
}

void MacroSender::received(std::string_view chunk) {
    const auto& rules = macros().replies;
    links::Link* link = connection_.link();
    if (rules.empty() || !link || !connection_.isOpen()) return;
    // The watches are made again when the rules or the view's encoding change.
    if (rules != watchedRules_ || pane_.view().encoding != watchedEncoding_) {
        watchedRules_ = rules;
        watchedEncoding_ = pane_.view().encoding;
        watches_.clear();
        for (const AutoReply& rule : rules)
            watches_.emplace_back(patternBytes(rule, watchedEncoding_, [link](std::u16string_view t) {
                                      return link->bytesOf(t);
                                  }).value_or(std::string()));
    }
    bool dropped = false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const int found = watches_[i].feed(chunk);
        if (found == 0 || !rules[i].on) continue;
        const std::optional<std::string> reply = macroBytes(rules[i].reply, options_.lineBreak, pane_.view().encoding,
                                                            [link](std::u16string_view t) { return link->bytesOf(t); });
        if (!reply) {
            framework::AfxMessageBox(res::IDS_MACRO_NOT_SENT);
            continue;
        }
        if (reply->empty()) continue;
        const std::size_t pending = link->sendPending();
        const std::size_t room = pending < kMostPendingReplies ? (kMostPendingReplies - pending) / reply->size() : 0;
        const std::size_t count = std::min(static_cast<std::size_t>(found), std::max<std::size_t>(room, 1));
        dropped |= count < static_cast<std::size_t>(found);
        if (pending >= kMostPendingReplies) continue;
        std::string bytes;
        bytes.reserve(reply->size() * count);
        for (std::size_t k = 0; k < count; ++k) bytes += *reply;
        const std::string sent = pane_.view().localEcho ? bytes : std::string();
        if (!link->send(std::move(bytes)).ok()) return;  // the link tells of its failure itself
        if (!sent.empty()) pane_.markSent(sent);
    }
    if (dropped && !droppedTold_) {
        droppedTold_ = true;
        window_.PostMessage(WM_TERM_REPLIES_DROPPED);
    }
}

std::u16string MacroSender::titleSuffix() const {
    if (repeatingKey_ < 0) return {};
    return filledIn(text(res::IDS_TITLE_REPEATING), u"{key}", keyName(repeatingKey_));
}

void MacroSender::macrosChanged() {
    if (repeatingKey_ >= 0) {
        const Macro& macro = macros()[repeatingKey_];
        if (macro.repeatMs > 0) {
            // The send already planned keeps its time; the new period counts from there.
            repeatPeriod_ = std::chrono::milliseconds(macro.repeatMs);
        } else {
            stopRepeat();
            return;  // which named the buttons anew
        }
    }
    showButtons();
}

void MacroSender::toggleButtons() {
    window_.ShowBand(kButtonBand, !buttonsShown());
    // Labels are not kept up while the band is hidden, so they are brought up to date once it
    // shows.
    showButtons();
}

void MacroSender::showButtons() {
    if (!buttonsShown()) return;
    for (int k = 0; k < kMacroKeys; ++k) {
        const Macro& macro = macros()[k];
        std::u16string label = macro.name.empty() ? keyName(k) : macro.name;
        // A name's & is shown as it is, not taken for a mnemonic.
        for (std::size_t at = 0; (at = label.find(u'&', at)) != std::u16string::npos; at += 2)
            label.insert(at, 1, u'&');
        if (k == repeatingKey_) label = u"■ " + label;
        if (window_.GetItemText(kButtons[k]) != label) window_.SetItemText(kButtons[k], label);
        if (window_.IsItemEnabled(kButtons[k]) != defined(macro)) window_.EnableItem(kButtons[k], defined(macro));
    }
}

// A macro's bytes go out as the send box's do.
bool MacroSender::send(const Macro& macro) {
    links::Link* link = connection_.link();
    if (!link || connection_.lost()) {  // as the send box says it
        framework::AfxMessageBox(res::IDS_SEND_FAILED);
        return false;
    }
    std::optional<std::string> bytes = macroBytes(macro, options_.lineBreak, pane_.view().encoding,
                                                  [link](std::u16string_view t) { return link->bytesOf(t); });
    if (!bytes) {
        framework::AfxMessageBox(res::IDS_MACRO_NOT_SENT);
        return false;
    }
    const std::string sent = pane_.view().localEcho ? *bytes : std::string();
    if (const links::LinkResult result = link->send(std::move(*bytes)); !result.ok()) {
        framework::AfxMessageBox(linkMessage(result), linkMessageText(result));
        return false;
    }
    if (pane_.view().localEcho) pane_.markSent(sent);
    pane_.followEnd();
    return true;
}

}  // namespace ui
