/*
 * Sends a file through the connection's link from a window timer, a little on each tick.
 * FileSender::startOrCancel opens the file and sets the timer; each tick calls FileSender::feed,
 * which lets FileSend::feed top up the link and then acts on the Step it returns. A send that
 * finishes, fails or is cancelled goes through stop(), which clears the send before the title is
 * refreshed or a message is shown.
 */
#include "ui/terminal/file_send.h"

#include <algorithm>

#include "framework/message_box.h"
#include "platform/trace.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/terminal/transfers.h"
#include "ui/text.h"

namespace ui {

namespace {
// Between two ticks the line lives on what already waits in the link, so a longer interval needs a
// larger allowance to keep it busy.
constexpr int kFileFeedMs = 10;
}  // namespace

FileSend::Step FileSend::feed(links::Link& link) {
    // A piece goes to the link only when it fits in the allowance whole: what a cancel
    // cannot drop (what the system already holds) stays within the allowance.
    auto waiting = [&link] { return link.sendPending() + link.heldBySystem(); };
    // With pieces of 1000 and an allowance of 4000, another piece goes while at most 3000 bytes
    // wait. The max() lets an allowance smaller than a piece still send, one piece whenever
    // nothing waits; without it such a send would never move.
    while (!ended_ && waiting() + piece_ <= std::max(ahead_, piece_)) {
        std::string piece(piece_, '\0');
        const long n = file_.read(piece.data(), piece.size());
        if (n < 0) return Step::ReadFailed;
        if (n == 0) {
            ended_ = true;
            if (handed_ < file_.size()) return Step::Shrank;
            break;
        }
        piece.resize(static_cast<std::size_t>(n));
        if (!link.send(std::move(piece)).ok()) return Step::NotSent;
        handed_ += static_cast<std::uint64_t>(n);
    }
    const std::size_t left = waiting();
    // The count is the whole link's and may exceed what this file handed over, so it is capped to
    // keep the unsigned difference from wrapping: 5000 handed and 1200 waiting gives 3800 gone,
    // 100 handed and 300 waiting gives 0.
    gone_ = handed_ - std::min<std::uint64_t>(handed_, left);
    if (!ended_) return Step::More;
    // Tested before `left`, so that an empty queue on a closed link does not pass for a file that
    // went out.
    if (!link.isOpen()) return Step::NotSent;
    return left == 0 ? Step::Done : Step::More;
}

double FileSend::progress() const {
    // An empty file has no size to divide by; it counts as complete once its end has been read.
    if (file_.size() == 0) return ended_ ? 1.0 : 0.0;
    return std::min(1.0, static_cast<double>(gone_) / static_cast<double>(file_.size()));
}

std::function<std::u16string(framework::CDialog&)> FileSender::chooseFile = [](framework::CDialog& window) {
    return framework::openFileName(window, ui::text(res::IDS_SEND_FILE_TITLE));
};

void FileSender::startOrCancel() {
    if (send_) {  // a cancel drops what waits in the link, so the line stops within a piece
        stop(0, "cancelled");
        if (connection_.link()) connection_.link()->cancelSending();
        return;
    }
    if (!connection_.isOpen()) return;
    const std::u16string path = chooseFile(window_);
    if (path.empty()) return;
    links::Link& link = *connection_.link();
    auto send = std::make_unique<FileSend>(link.sendPiece(), link.sendAhead());
    if (!send->open(path)) {
        platform::trace("file", "a file send from " + platform::utf16ToUtf8(path) + ": the file did not open");
        framework::AfxMessageBox(res::IDS_FILE_OPEN_FAILED);
        return;
    }
    platform::trace("file", "a file send from " + platform::utf16ToUtf8(path) + ": started");
    send_ = std::move(send);
    name_ = path.substr(path.find_last_of(u"/\\") == std::u16string::npos ? 0 : path.find_last_of(u"/\\") + 1);
    started_ = std::chrono::steady_clock::now();
    // The zero time makes the first feed fill the strip at once instead of after the 200 ms pause.
    shown_ = {};
    showTransferStrip(window_, true);
    // The timer is set before the first feed because that feed may already end the send, and
    // stop() must then find the timer to kill.
    window_.SetTimer(kFileTimer, kFileFeedMs);
    feed();
}

void FileSender::feed() {
    if (!send_) return;
    if (!connection_.isOpen()) return stop(res::IDS_FILE_SEND_STOPPED, "the link is not open");
    switch (send_->feed(*connection_.link())) {
        case FileSend::Step::More: {
            changed_();
            const auto now = std::chrono::steady_clock::now();
            // The title callback runs on each tick, but the strip's text changes at most about
            // five times a second.
            if (now - shown_ < std::chrono::milliseconds(200)) break;
            shown_ = now;
            const double seconds = std::chrono::duration<double>(now - started_).count();
            const std::u16string text =
                transferStripText(send_->gone(), send_->size(), seconds, send_->gone(), 0, name_);
            if (window_.GetItemText(res::IDC_TRANSFER_TEXT) != text) window_.SetItemText(res::IDC_TRANSFER_TEXT, text);
            break;
        }
        case FileSend::Step::Done:
            stop(0, "done");
            break;
        case FileSend::Step::ReadFailed:
            stop(res::IDS_FILE_READ_FAILED, "the file could not be read");
            break;
        case FileSend::Step::Shrank:
            stop(res::IDS_FILE_SHRANK, "the file got shorter");
            break;
        case FileSend::Step::NotSent:
            stop(res::IDS_FILE_SEND_STOPPED, "the link took no more");
            break;
    }
}

void FileSender::stop(int message, const char* how) {
    if (send_) platform::trace("file", std::string("a file send: ") + how);
    if (send_) showTransferStrip(window_, false);
    // The send and its timer go first: changed_() then reads a title without the send, and a tick
    // that arrives while the message box is up finds nothing to feed.
    send_.reset();
    window_.KillTimer(kFileTimer);
    changed_();
    if (message != 0) framework::AfxMessageBox(message);
}

std::u16string FileSender::titleSuffix() const {
    return send_ ? percentText(res::IDS_TITLE_SENDING_FILE, send_->progress()) : std::u16string();
}

}  // namespace ui
