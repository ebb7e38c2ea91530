/*
 * Saves the received history to a file in one run, or logs bytes as they come, each on a worker
 * thread that its object joins in the destructor. The save walks the history piece by piece and
 * stores its result before its callback, so the result is read only after that. The log's callers
 * append to one string under a mutex; its worker swaps the string out and writes with the lock
 * released.
 */
#include "receive_files.h"

#include "platform/file_writer.h"
#include "platform/utf.h"

namespace ui {

HistorySave::HistorySave(std::shared_ptr<const history::ReceiveHistory> history, std::u16string path,
                         Form form, ReceiveViewSettings view, std::function<void()> finished)
    : history_(std::move(history)), path_(std::move(path)), form_(form), view_(view),
      thread_([this, finished = std::move(finished)](std::stop_token stop) {
          result_ = run(stop);
          // Only the destructor requests a stop, so a stopped save has nobody left to tell.
          if (!stop.stop_requested()) finished();
      }) {}

HistorySave::~HistorySave() {
    thread_.request_stop();
    thread_.join();
}

FileResult HistorySave::run(std::stop_token stop) {
    platform::FileWriter file;
    if (!file.open(path_)) return FileResult::OpenFailed;
    const history::ReceiveHistory& h = *history_;
    constexpr std::uint64_t kPiece = 1 << 20;
    ReceiveRenderer renderer(view_);
    std::u16string text;
    bool ok = true;
    // With 2.5 MiB of history, the pieces end at 1, 2 and 2.5 MiB and progress goes 0.4, 0.8, 1.
    // An empty history skips the loop and leaves an empty file.
    for (std::uint64_t from = 0; ok && from < h.size(); from += kPiece) {
        if (stop.stop_requested()) {
            file.close();
            platform::removeFile(path_);
            return FileResult::Ok;
        }
        const std::uint64_t to = std::min(h.size(), from + kPiece);
        if (form_ == Form::Raw) {
            // After a failed write, the remaining spans are passed over and the loop ends.
            h.forEachSpan(from, to, [&](const std::uint8_t* p, std::size_t n) { ok = ok && file.write(p, n); });
        } else {
            text.clear();
            bool replaces = false;
            renderer.render(h, to, text, replaces);
#ifndef _WIN32
            std::erase(text, u'\r');  // lines end in LF here
#endif
            const std::string utf8 = platform::utf16ToUtf8(text);
            ok = file.write(utf8.data(), utf8.size());
        }
        progress_ = double(to) / double(h.size());
    }
    if (!file.close()) ok = false;
    return ok ? FileResult::Ok : FileResult::WriteFailed;
}

struct ReceiveLog::File {
    platform::FileWriter writer;
};

std::unique_ptr<ReceiveLog> ReceiveLog::start(const std::u16string& path, std::function<void()> failed) {
    std::unique_ptr<ReceiveLog> log(new ReceiveLog);
    log->file_ = std::make_unique<File>();
    if (!log->file_->writer.open(path)) return nullptr;
    log->onFailed_ = std::move(failed);
    log->thread_ = std::thread([raw = log.get()] { raw->run(); });
    return log;
}

ReceiveLog::~ReceiveLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // No thread exists when start() could not open the file.
    if (thread_.joinable()) thread_.join();
}

void ReceiveLog::write(std::string_view bytes) {
    if (failed_) return;
    {
        std::lock_guard lock(mutex_);
        queued_ += bytes;
    }
    wake_.notify_one();
}

void ReceiveLog::run() {
    std::string writing;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
            writing.swap(queued_);
            queued_.clear();
            stopping = stopping_;
        }
        // After a failure the worker keeps emptying the queue but writes nothing, and the flag
        // keeps the callback to one call.
        if (!failed_ && !writing.empty() && !file_->writer.write(writing.data(), writing.size())) {
            failed_ = true;
            onFailed_();
        }
        writing.clear();
        if (stopping) {
            std::lock_guard lock(mutex_);
            // Bytes queued during the last write get another turn before the file closes.
            if (queued_.empty()) break;
        }
    }
    if (!file_->writer.close() && !failed_) {
        failed_ = true;
        onFailed_();
    }
}

}  // namespace ui
