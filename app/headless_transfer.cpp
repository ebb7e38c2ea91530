#include "headless_transfer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "link/link_messages.h"
#include "platform/console.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "transfer/folder_sink.h"
#include "transfer/transfer_messages.h"

namespace app {
namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Every byte the link receives, zero bytes included, as it came (on the receive thread).
class Arrivals final : public links::LinkTap, public links::LinkWindow {
  public:
    void received(const std::uint8_t* data, std::size_t size, bool, std::stop_token) override {
        {
            std::lock_guard lock(mutex_);
            bytes_.append(reinterpret_cast<const char*>(data), size);
        }
        arrived_.notify_one();
    }
    // What arrived, waiting up to `ms` for something (an answer is taken as it comes).
    std::string take(int ms) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !bytes_.empty() || lost; });
        std::string all;
        all.swap(bytes_);
        return all;
    }
    void postReceived() override {  // the window's hand-off: the tap has the bytes
        std::string chunk;
        while (link->take(chunk)) chunk.clear();
    }
    void postSendFailed() override { lose(); }
    void postLinkLost(links::LinkLoss) override { lose(); }
    void lose() {
        {
            std::lock_guard lock(mutex_);
            lost = true;
        }
        arrived_.notify_one();
    }

    links::Link* link = nullptr;
    std::atomic<bool> lost{false};

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string bytes_;
};

void say(int id, const std::string& name = {}) { platform::printLine(res::loadFilled(id, name), true); }

// What the folder says of names and files: saved files on standard output, the rest on
// standard error.
void sayNotes(transfer::FolderSink& sink) {
    for (const transfer::FolderSink::Note& note : sink.takeNotes()) {
        if (note.kind == transfer::FolderSink::Note::Saved)
            platform::printLine(note.used);
        else
            platform::printLine(transfer::noteText(note), true);
    }
}

}  // namespace

int runHeadlessTransfer(const links::Endpoint& endpoint, const TransferJob& job,
                        const platform::ModemOutputs& outputs) {
    // The files to send, read whole before the link opens.
    std::vector<transfer::FileToSend> files;
    for (const std::string& path : job.files) {
        std::optional<transfer::FileToSend> file = transfer::readFileToSend(platform::utf8ToUtf16(path));
        if (!file) {
            platform::printLine(path + ": " + res::loadString(res::IDS_FILE_OPEN_FAILED), true);
            return 1;
        }
        file->name = path;
        files.push_back(std::move(*file));
    }
    const bool named = transfer::carriesNames(job.protocol);
    transfer::FolderSink sink(named ? platform::utf8ToUtf16(job.folder) : u"",
                              named ? u"" : platform::utf8ToUtf16(job.folder));
    auto side =
        job.send ? transfer::makeSender(job.protocol, std::move(files)) : transfer::makeReceiver(job.protocol, sink);

    platform::catchStopRequests();
    auto arrivals = std::make_shared<Arrivals>();
    auto [link, opened] = links::openLink(endpoint, *arrivals, [&](links::Link& made) {
        arrivals->link = &made;
        made.setTap(arrivals);
    });
    if (!opened.ok()) {
        platform::printLine(platform::utf16ToUtf8(linkMessageText(opened)), true);
        return 1;
    }
    if (auto* line = link->line(); line && !line->setOutputs(outputs)) {
        link->close();
        say(res::IDS_MODEM_LINE_FAILED);
        return 1;
    }
    constexpr std::size_t kAhead = 32 * 1024;  // what may wait to go out: a rewind is soon heard
    std::string out;
    side->start(nowMs(), out);
    std::size_t filesDone = 0;
    bool lost = false;
    while (!side->status().over()) {
        // What came before the link was lost is heard first: the last answer may be in it.
        const bool gone = arrivals->lost || !link->isOpen();
        if (platform::stopAsked()) {
            side->cancel(out);
            break;
        }
        // While much waits to go out, the time it takes is the wait.
        const std::string in = arrivals->take(link->sendPending() >= kAhead / 2 ? 5 : 2);
        const std::int64_t now = nowMs();
        if (!in.empty()) side->received(in, now, out);
        if (gone) {
            lost = true;
            break;
        }
        side->tick(now, out);
        if (link->sendPending() < kAhead) side->more(kAhead / 2, out);
        if (!out.empty()) {
            if (!link->send(std::move(out)).ok()) {
                lost = true;
                break;
            }
            out.clear();
        }
        if (!job.send) sayNotes(sink);
        for (; job.send && filesDone < side->status().file; ++filesDone)
            say(res::IDS_TRANSFER_SENT, transfer::lastComponent(job.files[filesDone]));
    }
    // The last answers (and a cancel) go out before the link closes.
    if (!out.empty() && !lost) link->send(std::move(out));
    for (const std::int64_t until = nowMs() + 5000; !lost && link->sendPending() > 0 && nowMs() < until;)
        platform::sleepMs(10);
    if (!job.send) sayNotes(sink);
    link->setTap(nullptr);
    link->close();
    const transfer::Status& status = side->status();
    if (lost && !status.over()) {
        say(res::IDS_TRANSFER_LINK_LOST);
        return 1;
    }
    if (status.state != transfer::Status::Done) {
        say(transfer::endText(status, job.send));
        return 1;
    }
    if (job.send) {
        for (; filesDone < job.files.size(); ++filesDone)
            say(res::IDS_TRANSFER_SENT, transfer::lastComponent(job.files[filesDone]));
    }
    if (status.skipped > 0) {
        say(res::IDS_TRANSFER_SKIPPED, std::to_string(status.skipped));
        return 1;
    }
    return 0;
}

}  // namespace app
