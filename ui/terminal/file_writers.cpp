/*
 * Writes terminal files on detached threads that outlive the objects that started them.
 * HistorySave and ReceiveLog each share a State with their thread through a shared_ptr, so either
 * side may let go first. A save walks its snapshot piece by piece and commits at the end; a log
 * swaps a queue filled by write() for an empty one and writes what it took. Both report through an
 * Owner, which their destructors silence, and a shared count of running threads lets
 * waitForFileWrites() see when they have finished.
 */
#include "ui/terminal/file_writers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/file_writer.h"
#include "platform/utf.h"
#include "ui/terminal/receive_box.h"

namespace ui {

namespace {

// The writing threads still running, so that the program's end can wait for them.
std::mutex runningMutex;
std::condition_variable runningChanged;
// Guarded by runningMutex; each change down to zero must be followed by a notify, or
// waitForFileWrites() sleeps until its timeout.
int running = 0;

// Starts `work` on a thread of its own that nobody joins, counted while it runs.
template <class Work>
void startCounted(Work work) {
    {
        // Counted before the thread exists, so a wait that begins right after the start already
        // sees it.
        std::lock_guard lock(runningMutex);
        ++running;
    }
    std::thread([work = std::move(work)]() mutable {
        work();
        std::lock_guard lock(runningMutex);
        --running;
        runningChanged.notify_all();
    }).detach();
}

// What a file's thread tells its window: nothing once the window has let the file go.
struct Owner {
    // Held while tell runs, so forget() waits for a call in progress and none can begin after it
    // returns. It is not recursive: tell must not lead to forget() on the same thread.
    std::mutex mutex;
    std::function<void()> tell;
    void call() {
        std::lock_guard lock(mutex);
        if (tell) tell();
    }
    void forget() {
        std::lock_guard lock(mutex);
        tell = nullptr;
    }
};

// The text of the history as the view shows it, written in whole lines: a line may still
// be replaced by the next piece (a hex line completed), so the unfinished one waits.
class ShownText {
  public:
    explicit ShownText(const ReceiveViewSettings& view) : renderer_(view) {}
    // Renders up to `to`, then writes through the last line break and keeps the rest. With
    // "ab\r\ncd" pending, "ab\r\n" is written and "cd" waits for the next piece; with no break at
    // all, nothing is written and that is still a success.
    bool writeUpTo(const history::ReceiveHistory& h, std::uint64_t to, platform::FileWriter& file) {
        std::u16string text;
        bool replaces = false;
        renderer_.render(h, to, text, replaces);
        applyRendering(unfinished_, text, replaces);
        const std::size_t lastBreak = unfinished_.rfind(u"\r\n");
        if (lastBreak == std::u16string::npos) return true;
        const bool ok = write(std::u16string_view(unfinished_).substr(0, lastBreak + 2), file);
        unfinished_.erase(0, lastBreak + 2);
        return ok;
    }
    // Writes the last line, which has no break after it and so was held back by writeUpTo().
    bool finish(platform::FileWriter& file) { return write(unfinished_, file); }

  private:
    static bool write(std::u16string_view text, platform::FileWriter& file) {
        std::u16string lines(text);
#ifndef _WIN32
        std::erase(lines, u'\r');  // lines end in LF here
#endif
        // Text is cut only right after a line break or at its end, so no surrogate pair is split
        // between two conversions.
        const std::string utf8 = platform::utf16ToUtf8(lines);
        return file.write(utf8.data(), utf8.size());
    }
    ReceiveRenderer renderer_;
    std::u16string unfinished_;
};

}  // namespace

bool waitForFileWrites(std::chrono::milliseconds timeout) {
    std::unique_lock lock(runningMutex);
    // The predicate is tested before sleeping and again at the timeout, so this returns at once
    // when nothing runs.
    return runningChanged.wait_for(lock, timeout, [] { return running == 0; });
}

struct HistorySave::State {
    Owner owner;
    std::atomic<bool> stopped{false};
    std::atomic<double> progress{0};
    std::atomic<FileResult> result{FileResult::Ok};

    // Runs on the save's thread. Any return before commit() leaves the new file uncommitted. An
    // empty history skips the loop and commits a file with nothing in it.
    FileResult run(const history::ReceiveHistory& h, const std::u16string& path, Form form,
                   const ReceiveViewSettings& view) {
        platform::FileWriter file;
        if (!file.openReplacing(path)) return FileResult::OpenFailed;
        constexpr std::uint64_t kPiece = 1 << 20;
        ShownText shown(view);
        bool ok = true;
        for (std::uint64_t from = 0; ok && from < h.size(); from += kPiece) {
            if (beforePiece) beforePiece();
            if (stopped) return FileResult::Ok;  // the new file goes with `file`
            const std::uint64_t to = std::min(h.size(), from + kPiece);
            if (form == Form::Raw)
                h.forEachSpan(from, to, [&](const std::uint8_t* p, std::size_t n) { ok = ok && file.write(p, n); });
            else
                ok = shown.writeUpTo(h, to, file);
            // With 2.5 MiB of history the pieces end at 1, 2 and 2.5 MiB, giving 0.4, 0.8 and 1.
            progress = double(to) / double(h.size());
        }
        if (ok && form == Form::Shown) ok = shown.finish(file);
        // A stop during the last piece is caught here, before the old file would be replaced. It
        // returns Ok, which nobody is told, since the destructor forgets the owner before it sets
        // stopped.
        if (!ok || stopped) return ok ? FileResult::Ok : FileResult::WriteFailed;
        return file.commit() ? FileResult::Ok : FileResult::WriteFailed;
    }
};

HistorySave::HistorySave(std::shared_ptr<const history::ReceiveHistory> history, std::u16string path,
                         Form form, ReceiveViewSettings view, std::function<void()> finished)
    : path_(std::move(path)), state_(std::make_shared<State>()) {
    state_->owner.tell = std::move(finished);
    // Captures the state and not `this`, because the HistorySave may be gone while the thread
    // still runs.
    startCounted([state = state_, history = std::move(history), path = path_, form, view] {
        // Stored before the call, so result() is already valid inside `finished`.
        state->result = state->run(*history, path, form, view);
        state->owner.call();
    });
}

HistorySave::~HistorySave() {
    state_->owner.forget();
    state_->stopped = true;
}

std::function<void()> HistorySave::beforePiece;

double HistorySave::progress() const { return state_->progress.load(); }
FileResult HistorySave::result() const { return state_->result.load(); }

struct ReceiveLog::State {
    Owner owner;
    platform::FileWriter file;
    std::mutex mutex;  // guards what follows
    std::condition_variable wake;
    std::string queued;
    bool stopping = false;
    bool failed = false;

    // Only the first failure is told. The lock is released before owner.call(), so the callback
    // never runs with the queue locked. write() also comes here on overflow, and then the callback
    // runs on the writer's thread.
    void fail() {
        {
            std::lock_guard lock(mutex);
            if (failed) return;
            failed = true;
            queued.clear();
        }
        owner.call();
    }

    void run() {
        std::string writing;
        for (;;) {
            bool stop = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queued.empty(); });
                // Takes the whole queue in one step, so the disk write below needs no lock and
                // write() is held up only for the swap.
                writing.swap(queued);
                queued.clear();
                // Stops only when nothing was taken: bytes queued before the stop are written in
                // this round, and the next one ends the loop.
                stop = stopping && writing.empty();
            }
            if (stop) break;
            if (beforeDiskWrite) beforeDiskWrite();
            if (!file.write(writing.data(), writing.size())) {
                fail();  // nothing more is queued
                break;
            }
            writing.clear();
        }
        if (!file.commit()) fail();
    }
};

std::function<void()> ReceiveLog::beforeDiskWrite;

ReceiveLog::ReceiveLog(std::u16string path, std::shared_ptr<State> state)
    : path_(std::move(path)), state_(std::move(state)) {}

std::unique_ptr<ReceiveLog> ReceiveLog::start(const std::u16string& path, std::function<void()> failed) {
    auto state = std::make_shared<State>();
    // Opened on the caller's thread, so that a failure can be returned as null before any thread
    // starts.
    if (!state->file.open(path)) return nullptr;
    state->owner.tell = std::move(failed);
    startCounted([state] { state->run(); });
    return std::unique_ptr<ReceiveLog>(new ReceiveLog(path, std::move(state)));
}

ReceiveLog::~ReceiveLog() {
    state_->owner.forget();
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex, or the thread could miss the wake between testing its condition and
        // going to sleep.
        state_->stopping = true;
    }
    state_->wake.notify_one();
}

void ReceiveLog::write(std::string_view bytes) {
    bool overflow = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->failed) return;
        // Counts only what is queued, not the batch being written. With 4,194,300 bytes queued, 4
        // more fit and 5 fail the log.
        if (state_->queued.size() + bytes.size() > kBacklogLimit)
            overflow = true;
        else
            state_->queued += bytes;
    }
    // Done after the lock is released, because fail() takes the same mutex.
    if (overflow)
        state_->fail();
    else
        state_->wake.notify_one();
}

}  // namespace ui
