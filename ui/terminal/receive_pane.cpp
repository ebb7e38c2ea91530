#include "ui/terminal/receive_pane.h"

#include <algorithm>
#include <chrono>

#include "framework/message_box.h"
#include "res/strings.h"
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

framework::RowView ReceivePane::box() const { return {window_, res::IDC_RECEIVE_BOX}; }

void ReceivePane::attach(int copyCommand) {
    box().setSource(this);
    box().setCopyCommand(copyCommand);
}

std::u16string ReceivePane::shownText() const {
    std::u16string out;
    const auto all = rows_.text(history_, 0, static_cast<std::size_t>(rows_.count()));
    for (const std::u16string& row : all) out += row + u"\r\n";
    if (!all.empty()) {
        RowStart last = rows_.startOf(history_, rows_.count() - 1);
        if (rows_.next(history_, last, nullptr) != ReceiveRows::Step::Complete) out.erase(out.size() - 2);
    }
    return out;
}

std::u16string ReceivePane::textInSight() const {
    const framework::RowView b = box();
    std::u16string out;
    for (const std::u16string& row : rows_.text(history_, b.topRow(), static_cast<std::size_t>(b.rowsInSight()))) {
        if (!out.empty()) out += u"\r\n";
        out += row;
    }
    return out;
}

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
    // What went out shows in the receive view, where it went out among the bytes received.
    history_.markSent(std::move(bytes), nowMs());
    showPending();
}

void ReceivePane::showPending() {
    window_.KillTimer(kShowTimer);
    showScheduled_ = false;
    const auto start = std::chrono::steady_clock::now();
    rows_.update(history_);
    box().rowsChanged();
    // Where showing costs much (a flood), the window shows less often, so that it spends
    // no more than about a quarter of its time on it.
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    showIntervalMs_ = std::clamp(static_cast<int>(spent.count()) * 3, kShowIntervalMs, kLongestShowIntervalMs);
}

void ReceivePane::setView(ReceiveViewSettings view) {
    framework::RowView b = box();
    const bool following = b.followsEnd();
    const std::uint64_t topByte = rows_.count() > 0 ? rows_.startOf(history_, b.topRow()).offset : 0;
    // The view before keeps its rows: switching back only adds what arrived meanwhile.
    std::swap(rows_, previous_);
    if (!(rows_.settings() == view)) rows_ = ReceiveRows(view);
    rows_.update(history_);
    b.rowsChanged();
    if (!following) b.scrollTo(rows_.rowOf(history_, topByte));
}

void ReceivePane::clear() {
    history_.clear();
    rows_.reset();
    previous_.reset();
    box().scrollToEnd();
}

void ReceivePane::copy() {
    if (!box().copy(kLongestCopy)) framework::AfxMessageBox(res::IDS_SELECTION_TOO_LARGE);
}

void ReceivePane::selectAll() { box().selectAll(); }
void ReceivePane::followEnd() { box().scrollToEnd(); }

}  // namespace ui
