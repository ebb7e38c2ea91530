/*
 * Runs one protocol transfer at a time between the link and a transfer::Side, the protocol's state
 * machine. Received bytes enter through a tap on the receive thread, which posts a message; pump()
 * then feeds them to the side on the window's thread, and the same pump() runs on a timer for
 * time-outs and further sending. What the side wants sent gathers in out_ and goes to the link in
 * one piece. A non-null side_ is what "running" means, and finish() or end() takes everything down
 * again. Outside a transfer, beforeHistory() watches the incoming text for a ZMODEM sender and has
 * offered() ask the user about it.
 */
#include "ui/terminal/transfers.h"

#include <chrono>

#include "framework/message_box.h"
#include "link/link.h"
#include "platform/utf.h"
#include "res/dialog_templates.h"
#include "res/strings.h"
#include "transfer/transfer_messages.h"
#include "transfer/zmodem.h"
#include "ui/private_messages.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/text.h"

namespace ui {
namespace {

// The steady clock does not jump when the system time is set, so time-outs and rates hold. Its
// values mean something only as differences.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::u16string number(std::uint64_t n) { return platform::utf8ToUtf16(std::to_string(n)); }

// The offer's question: 受信する or 無視.
class OfferQuestion : public framework::CDialog {
  public:
    explicit OfferQuestion(framework::CDialog& owner) : CDialog(res::IDD_TRANSFER_OFFER, &owner) {}

  protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        SetItemText(res::IDC_END_QUESTION_TEXT, ui::text(res::IDS_TRANSFER_OFFER));
        return true;
    }
};

}  // namespace

// Every byte the link receives while the transfer runs, on the receive thread; the window
// is told once until it has taken them.
class Transfers::Tap final : public links::LinkTap {
  public:
    explicit Tap(framework::CDialog& window) : window_(window) {}
    // The lock covers the append alone. The exchange lets the first chunk after a take() post the
    // message and keeps later ones quiet, so a fast stream does not fill the message queue.
    void received(const std::uint8_t* data, std::size_t size, bool, std::stop_token) override {
        {
            std::lock_guard lock(mutex_);
            bytes_.append(reinterpret_cast<const char*>(data), size);
        }
        if (!posted_.exchange(true)) window_.PostMessage(WM_TERM_TRANSFER);
    }
    std::string take() {
        // The flag is cleared before the bytes are taken. A chunk that lands in between goes out
        // with this take and costs one spare message; clearing afterwards could leave a chunk
        // waiting with no message posted for it.
        posted_ = false;
        std::lock_guard lock(mutex_);
        std::string all;
        all.swap(bytes_);
        return all;
    }

  private:
    framework::CDialog& window_;
    std::mutex mutex_;
    std::string bytes_;
    std::atomic<bool> posted_{false};
};

std::function<std::u16string(framework::CDialog&)> Transfers::chooseFileToSend = [](framework::CDialog& window) {
    return framework::openFileName(window, ui::text(res::IDS_SEND_FILE_TITLE));
};
std::function<std::u16string(framework::CDialog&, bool)> Transfers::chooseWhereToReceive =
    [](framework::CDialog& window, bool folder) {
        if (folder) return framework::folderName(window, ui::text(res::IDS_RECEIVE_FOLDER_TITLE));
        int type = 0;
        return framework::saveFileName(window, ui::text(res::IDS_RECEIVE_FILE_TITLE), u"", {{u"*", u"*"}}, type);
    };
std::function<bool(framework::CDialog&)> Transfers::takeOffer = [](framework::CDialog& window) {
    OfferQuestion question(window);
    return question.DoModal() == framework::IDOK;
};

Transfers::Transfers(framework::CDialog& window, Connection& connection, ReceivePane& pane,
                     std::function<void()> changed)
    : window_(window), connection_(connection), pane_(pane), changed_(std::move(changed)) {}

Transfers::~Transfers() { end(); }

// Shared by both directions. The tap is set before the side starts, so an answer to its first
// bytes cannot slip past into the history. It returns false, with nothing set up, when there is no
// open link.
bool Transfers::start(std::unique_ptr<transfer::Side> side, bool sending, transfer::Protocol protocol) {
    links::Link* link = connection_.link();
    if (!link || !connection_.isOpen()) return false;
    tap_ = std::make_shared<Tap>(window_);
    link->setTap(tap_);
    side_ = std::move(side);
    sending_ = sending;
    protocol_ = protocol;
    out_.clear();
    startedMs_ = nowMs();
    shownMs_ = 0;
    side_->start(startedMs_, out_);
    // A receiver that asked before the send was chosen (the last byte that arrived) has
    // asked this sender.
    if (sending && !seen_.empty() && transfer::asksToBegin(protocol, seen_.back()))
        side_->received(seen_.substr(seen_.size() - 1), startedMs_, out_);
    seen_.clear();
    window_.SetTimer(kTransferTimer, kTickMs);
    showTransferStrip(window_, true);
    showStrip();
    changed_();
    // Sends what the side's start put in out_ at once instead of at the first tick.
    pump();
    return true;
}

// The link is checked before the dialog, and start() checks it again, since it may go away while
// the user is choosing.
void Transfers::send(transfer::Protocol protocol) {
    if (running() || !connection_.isOpen()) return;
    const std::u16string path = chooseFileToSend(window_);
    if (path.empty()) return;
    std::optional<transfer::FileToSend> file = transfer::readFileToSend(path);
    if (!file) {
        framework::AfxMessageBox(res::IDS_FILE_OPEN_FAILED);
        return;
    }
    std::vector<transfer::FileToSend> files;
    files.push_back(std::move(*file));
    start(transfer::makeSender(protocol, std::move(files)), true, protocol);
}

void Transfers::receive(transfer::Protocol protocol) {
    if (running() || !connection_.isOpen()) return;
    const bool folder = transfer::carriesNames(protocol);
    const std::u16string where = chooseWhereToReceive(window_, folder);
    if (where.empty()) return;
    // Just one of the two arguments is filled: a folder when the protocol carries file names, else
    // the path the user named. The sink is made first because the receiver is given it, and it is
    // released after the side.
    sink_ = std::make_unique<transfer::FolderSink>(folder ? where : u"", folder ? u"" : where);
    start(transfer::makeReceiver(protocol, *sink_), false, protocol);
}

std::size_t Transfers::beforeHistory(std::string_view chunk) {
    if (running()) return 0;  // the tap has these bytes: the protocol's, not the history's
    if (offerPending_) return 0;
    // A ZMODEM sender's first header, even cut between two chunks.
    const std::size_t kept = seen_.size();
    // `kept` was read before this append, so a position in seen_ minus `kept` is a position in
    // this chunk.
    seen_.append(chunk);
    const std::size_t at = transfer::zmodem::findSenderStart(seen_);
    if (at == std::string::npos) {
        // One byte less than the start sequence is the most that can be an unfinished match.
        // Keeping that much finds a header split at any point, while seen_ stays short however
        // much text passes.
        const std::size_t tail = transfer::zmodem::kSenderStart.size() - 1;
        if (seen_.size() > tail) seen_.erase(0, seen_.size() - tail);
        return chunk.size();
    }
    seen_.clear();
    offerPending_ = true;
    // Posted rather than asked here, so that this chunk is divided and returned before a modal
    // dialog opens. Until the answer, offerPending_ makes later chunks return 0 and stay out of
    // the history.
    window_.PostMessage(WM_TERM_TRANSFER_OFFER);
    // What came before it is the device's text; sz's "rz\r" before it goes with it.
    std::size_t before = at >= kept ? at - kept : 0;
    // With 5 bytes kept and a chunk of "ok\n", "rz\r" and the header, the header is at 11 in seen_
    // and 6 in the chunk. The three bytes before it match, so 3 is returned and only "ok\n"
    // reaches the history.
    if (before >= 3 && chunk.substr(before - 3, 3) == "rz\r") before -= 3;
    return before;
}

void Transfers::offered() {
    if (!offerPending_) return;
    // The tests run left to right, so the question is not shown when a transfer is running or the
    // link has closed since the message was posted.
    const bool take = !running() && connection_.isOpen() && takeOffer(window_);
    std::u16string where;
    if (take) where = chooseWhereToReceive(window_, true);
    // Cleared only after both dialogs: while they are open the sender may repeat its header, which
    // would otherwise raise a second offer.
    offerPending_ = false;
    // An empty path covers a refused offer and a cancelled folder dialog alike.
    if (where.empty()) {
        // 無視: the device's sender is told, so that its console is its own again.
        if (connection_.isOpen()) connection_.link()->send(transfer::zmodem::cancelBytes());
        return;
    }
    sink_ = std::make_unique<transfer::FolderSink>(where);
    // The sender says ZRQINIT again until it is answered: the receiver's ZRINIT answers.
    start(transfer::makeReceiver(transfer::Protocol::Zmodem, *sink_), false, transfer::Protocol::Zmodem);
}

// The order matters: arrived bytes go in before the clock is looked at, so an answer already here
// is not counted as late; then more data is asked for, and all the output leaves together.
void Transfers::pump() {
    if (!side_) return;
    const std::int64_t now = nowMs();
    const std::string in = tap_->take();
    if (!in.empty()) side_->received(in, now, out_);
    side_->tick(now, out_);
    links::Link* link = connection_.link();
    // Data is asked for only while less than `ahead` waits in the link and the system. With a
    // sendAhead of 1000 the limit is 4096, so 3000 waiting bytes lead to more(2048) and 5000 to
    // nothing. This keeps the backlog small, so a cancel does not queue behind a whole file.
    const std::size_t ahead = link ? std::max<std::size_t>(link->sendAhead(), 4096) : 0;
    if (link && link->sendPending() + link->heldBySystem() < ahead) side_->more(ahead / 2, out_);
    if (!out_.empty() && link) {
        link->send(std::move(out_));
        // A moved-from string has an unspecified value, so it is emptied before the side appends
        // to it again.
        out_.clear();
    }
    if (sink_) sayNotes();
    // finish() destroys the side, so nothing after it may use side_; hence the return.
    if (side_->status().over()) return finish(0);
    // The timer ticks every 10 ms, but the strip is renewed at most about five times a second.
    if (now - shownMs_ >= 200) showStrip();
}

void showTransferStrip(framework::CDialog& window, bool shown) {
    window.ShowItem(res::IDC_TRANSFER_TEXT, shown);
    window.ShowItem(res::IDC_TRANSFER_CANCEL, shown);
}

std::u16string transferStripText(std::uint64_t done, std::uint64_t total, double seconds, std::uint64_t bytesMoved,
                                 int retries, const std::u16string& name) {
    // For 512000 of 1024000 bytes done, and as many moved in 10 seconds, the rate is 51200 a
    // second, shown as 50.0, with 10 seconds left. The floor of 0.001 avoids a division by zero at
    // the very start.
    const double rate = static_cast<double>(bytesMoved) / std::max(0.001, seconds);
    std::u16string text = ui::text(res::IDS_TRANSFER_PROGRESS);
    text = filledIn(text, u"{file}", name);
    text = filledIn(text, u"{done}", number(done));
    text = filledIn(text, u"{total}", total ? number(total) : u"?");
    char r[32];
    std::snprintf(r, sizeof r, "%.1f", rate / 1024.0);
    text = filledIn(text, u"{rate}", platform::utf8ToUtf16(r));
    // The test also guards the unsigned subtraction below: an unknown total of 0, or one already
    // reached, gives "?" instead of a huge number.
    const bool known = total > done && rate > 1;
    text = filledIn(text, u"{left}",
                    known ? number(static_cast<std::uint64_t>(static_cast<double>(total - done) / rate)) : u"?");
    return filledIn(text, u"{retries}", number(static_cast<std::uint64_t>(retries)));
}

void Transfers::showStrip() {
    if (!side_) return;
    shownMs_ = nowMs();
    const transfer::Status& s = side_->status();
    std::u16string name = platform::utf8ToUtf16(s.name);
    // Until the side reports a file name, the protocol's title stands in for it.
    if (name.empty()) name = platform::utf8ToUtf16(transfer::protocolTitle(protocol_));
    const std::u16string text = transferStripText(s.done, s.total, static_cast<double>(shownMs_ - startedMs_) / 1000.0,
                                                  s.bytes, s.retries, name);
    if (window_.GetItemText(res::IDC_TRANSFER_TEXT) != text) window_.SetItemText(res::IDC_TRANSFER_TEXT, text);
}

void Transfers::sayNotes() {
    // Needs a sink; both callers test for one first, as a send has none.
    for (const transfer::FolderSink::Note& note : sink_->takeNotes())
        pane_.note(platform::utf8ToUtf16(transfer::noteText(note)));
}

// A messageId of 0 means that the side's own status tells how it ended; any other is the text to
// show instead. The side must still exist on entry.
void Transfers::finish(int messageId) {
    window_.KillTimer(kTransferTimer);
    links::Link* link = connection_.link();
    if (link) {
        // The last output, such as the bytes of a cancel, must leave before out_ is cleared below.
        if (!out_.empty()) link->send(std::move(out_));
        // What the window's hand-off still holds came while the transfer ran: the
        // protocol's, which the tap had.
        for (std::string chunk; link->take(chunk);) chunk.clear();
        link->setTap(nullptr);
    }
    out_.clear();
    // A copy, because the side that holds the status is destroyed on the next line while the row
    // below still needs it.
    const transfer::Status status = side_->status();
    side_.reset();
    tap_.reset();
    // The last notes are collected before the sink that holds them goes.
    if (sink_) sayNotes();
    sink_.reset();
    showTransferStrip(window_, false);
    // The row for the transfer: the protocol, the way, the file, its size and the end.
    std::u16string what = platform::utf8ToUtf16(transfer::protocolTitle(protocol_));
    int end = messageId;
    // A transfer that ended as Done keeps 0 here and gets no ending text.
    if (end == 0 && status.state != transfer::Status::Done) end = transfer::endText(status, sending_);
    if (sending_) {
        what.append(u" ")
            .append(filledIn(ui::text(res::IDS_TRANSFER_SENT), u"{name}", platform::utf8ToUtf16(status.name)))
            .append(u" (")
            .append(number(status.bytes))
            .append(u" B)");
    }
    if (end != 0) what.append(u" — ").append(ui::text(end));
    if (status.skipped > 0)
        what.append(u" — ").append(filledIn(ui::text(res::IDS_TRANSFER_SKIPPED), u"{name}", number(status.skipped)));
    // A receive that ended well with nothing skipped adds no row of its own; the sink's notes have
    // already been put in the history.
    if (sending_ || end != 0 || status.skipped > 0) pane_.note(what);
    // Called last, when running() is already false, so a title rebuilt from titleSuffix() loses
    // the transfer's part.
    changed_();
}

void Transfers::cancel() {
    if (!side_) return;
    // The cancel bytes go into out_, and finish() sends them.
    side_->cancel(out_);
    finish(0);
}

void Transfers::linkLost() {
    if (!side_) return;
    // Nothing can reach the device any more, so waiting output is dropped, and the side's cancel
    // bytes go to a string that is thrown away.
    out_.clear();
    std::string ignored;
    side_->cancel(ignored);
    finish(res::IDS_TRANSFER_LINK_LOST);
}

// Leaves the strip, the history and changed_ alone, unlike finish(), as the window is closing. A
// second call, such as the destructor's after an explicit one, finds no side and returns.
void Transfers::end() {
    if (!side_) return;
    window_.KillTimer(kTransferTimer);
    side_->cancel(out_);
    if (links::Link* link = connection_.link()) {
        link->send(std::move(out_));
        link->setTap(nullptr);
    }
    out_.clear();
    side_.reset();
    tap_.reset();
    sink_.reset();  // the partial file goes
}

std::u16string Transfers::titleSuffix() const { return running() ? ui::text(res::IDS_TRANSFER_TITLE) : u""; }

}  // namespace ui
