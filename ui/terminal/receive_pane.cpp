#include "ui/terminal/receive_pane.h"

#include <algorithm>
#include <chrono>

#include "ui/terminal/receive_box.h"
#include "ui/terminal/terminal_ids.h"

namespace ui {

namespace {

constexpr int kShowIntervalMs = 20;
constexpr int kLongestShowIntervalMs = 250;

history::Millis nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void ReceivePane::append(std::string_view bytes, std::int64_t arrived) {
    history_.append(bytes, arrived);
    if (!showScheduled_) {
        showScheduled_ = true;
        window_.SetTimer(kShowTimer, showIntervalMs_);
    }
}

void ReceivePane::mark(history::ReceiveHistory::Event event) {
    history_.mark(event, nowMs());
    showPending();
}

void ReceivePane::markSent(std::string bytes) {
    // What went out shows in the receive box, where it went out among the bytes received.
    history_.markSent(std::move(bytes), nowMs());
    showPending();
}

void ReceivePane::showPending() {
    window_.KillTimer(kShowTimer);
    showScheduled_ = false;
    const auto start = std::chrono::steady_clock::now();
    // Far behind (a flood, a view just chosen): only the end of the history is shown.
    if (renderer_.position() < renderer_.tailStart(history_, kBoxLines, kBoxChars))
        showAll();
    else
        showNew();
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    showIntervalMs_ = std::clamp(static_cast<int>(spent.count()) * 3, kShowIntervalMs, kLongestShowIntervalMs);
}

void ReceivePane::showNew() {
    framework::EditBox box(window_, res::IDC_RECEIVE_BOX);
    std::u16string text;
    bool replacesLastLine = false;
    renderer_.render(history_, history_.size(), text, replacesLastLine);
    if (replacesLastLine) box.removeLastLine();
    applyRendering(shown_, text, replacesLastLine);
    box.append(text);  // the caret follows to the end, even when nothing was added
    const auto [cut, cutBreaks] = excessFront(shown_, kBoxLines, kBoxChars);
    if (cut == 0) return;
    box.removeAtStart(static_cast<int>(cut), static_cast<int>(cutBreaks));
    shown_.erase(0, cut);
    box.moveCaretToEnd();
}

void ReceivePane::showAll() {
    renderer_.restartAt(renderer_.tailStart(history_, kBoxLines, kBoxChars));
    std::u16string text;
    bool replacesLastLine = false;
    renderer_.render(history_, history_.size(), text, replacesLastLine);
    shown_ = std::move(text);
    shown_.erase(0, excessFront(shown_, kBoxLines, kBoxChars).first);
    framework::EditBox box(window_, res::IDC_RECEIVE_BOX);
    box.setText(shown_);
    box.moveCaretToEnd();
}

void ReceivePane::setView(ReceiveViewSettings view) {
    renderer_ = ReceiveRenderer(view);
    framework::EditBox(window_, res::IDC_RECEIVE_BOX).setFixedPitch(view.kind == ReceiveViewKind::Hex);
    showAll();
}

void ReceivePane::clear() {
    history_.clear();
    renderer_.restartAt(0);
    shown_.clear();
    framework::EditBox(window_, res::IDC_RECEIVE_BOX).setText(u"");
}

void ReceivePane::copy() { framework::EditBox(window_, res::IDC_RECEIVE_BOX).copy(); }
void ReceivePane::selectAll() { framework::EditBox(window_, res::IDC_RECEIVE_BOX).selectAll(); }
void ReceivePane::moveCaretToEnd() { framework::EditBox(window_, res::IDC_RECEIVE_BOX).moveCaretToEnd(); }

}  // namespace ui
