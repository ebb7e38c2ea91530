/*
 * Writes the history and the running receive log to disk on detached threads, so that the window
 * does not do the disk writes itself. Each HistorySave or ReceiveLog shares a State with its
 * thread, which keeps that State alive after the window has dropped the object. Dropping one first
 * silences its callback, then asks the thread to stop: a save is abandoned, while a log still
 * writes what was queued. As nobody joins the threads, waitForFileWrites() is how the program's
 * end waits for them.
 */
#include "ui/terminal/file_writers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/file_writer.h"
#include "platform/utf.h"

namespace ui {

namespace {

// The writing threads still running, so that the program's end can wait for them.
std::mutex runningMutex;
std::condition_variable runningChanged;
// Guarded by runningMutex.
int running = 0;

// Starts `work` on a thread of its own that nobody joins, counted while it runs.
template <class Work>
void startCounted(Work work) {
    {
        // Counted before the thread exists, so that a wait begun right after the start already
        // sees it.
        std::lock_guard lock(runningMutex);
        ++running;
    }
    std::thread([work = std::move(work)]() mutable {
        work();
        // Notifying under the lock keeps the waiter from going on, and perhaps ending the program,
        // while this thread still uses the condition variable.
        std::lock_guard lock(runningMutex);
        --running;
        runningChanged.notify_all();
    }).detach();
}

// What a file's thread tells its window: nothing once the window has let the file go.
struct Owner {
    // Held while `tell` runs, so forget() waits for a call under way and none begins after it
    // returns. For the same reason `tell` must not destroy its HistorySave or ReceiveLog directly:
    // forget() would then lock this mutex again on the same thread.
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

// The history as the view shows it: the view's rows, each ended by a line break but the
// last when it is unfinished, taken a piece at a time.
class ShownRows {
  public:
    ShownRows(const ReceiveViewSettings& view, std::size_t hexBytes) : rows_(view, hexBytes) {}
    // Writes rows of about `size` characters or more; false once the rows are all written.
    bool writeMore(const history::ReceiveHistory& h, std::size_t size, platform::FileWriter& file, bool& ok) {
#ifdef _WIN32
        constexpr std::u16string_view lineBreak = u"\r\n";
#else
        constexpr std::u16string_view lineBreak = u"\n";
#endif
        std::u16string text;
        ReceiveRows::Step step = ReceiveRows::Step::Complete;
        // The size is tested before a row is taken, so a piece ends after a whole row and its
        // break. The row that is not Complete still adds its text but gets no break, and ends the
        // writing.
        while (text.size() < size && (step = rows_.next(h, pos_, &text, &carry_)) == ReceiveRows::Step::Complete)
            text += lineBreak;
        const std::string utf8 = platform::utf16ToUtf8(text);
        ok = file.write(utf8.data(), utf8.size());
        return ok && step == ReceiveRows::Step::Complete;
    }
    std::uint64_t offset() const { return pos_.offset; }

  private:
    ReceiveRows rows_;
    RowStart pos_;
    ReceiveRows::Carry carry_;  // reading escapes: what the next row starts with
};

}  // namespace

// True as soon as no thread runs, at once if there is none; false when the time is up and some
// still write.
bool waitForFileWrites(std::chrono::milliseconds timeout) {
    std::unique_lock lock(runningMutex);
    return runningChanged.wait_for(lock, timeout, [] { return running == 0; });
}

// The thread sets these values while the window reads them, hence the atomics.
struct HistorySave::State {
    Owner owner;
    std::atomic<bool> stopped{false};
    std::atomic<double> progress{0};
    std::atomic<FileResult> result{FileResult::Ok};
    std::atomic<int> systemCode{0};

    FileResult run(const history::ReceiveHistory& h, const std::u16string& path, Form form,
                   const ReceiveViewSettings& view, std::size_t hexBytes) {
        platform::FileWriter file;
        if (!file.openReplacing(path)) {
            systemCode = file.error();
            return FileResult::OpenFailed;
        }
        constexpr std::uint64_t kPiece = 1 << 20;
        ShownRows shown(view, hexBytes);
        // An empty history saved raw skips the loop and leaves an empty file; the shown form goes
        // through the rows at least once.
        bool ok = true, more = h.size() > 0 || form == Form::Shown;
        for (std::uint64_t from = 0; ok && more;) {
            if (beforePiece) beforePiece();
            if (stopped) return FileResult::Ok;  // the new file goes with `file`
            if (form == Form::Raw) {
                // The last piece is cut to what is left: 2.5 MiB goes out as 1, 1 and 0.5 MiB. In
                // the shown form kPiece counts UTF-16 units of text instead of bytes.
                const std::uint64_t to = std::min(h.size(), from + kPiece);
                h.forEachSpan(from, to, [&](const std::uint8_t* p, std::size_t n) { ok = ok && file.write(p, n); });
                more = (from = to) < h.size();
            } else {
                more = shown.writeMore(h, kPiece, file, ok);
                from = shown.offset();
            }
            progress = h.size() > 0 ? double(from) / double(h.size()) : 1.0;
        }
        // Tested again because a stop may come during the last piece, after the loop's own test. A
        // stopped save still returns Ok, which nobody hears, since the destructor forgets the
        // owner before it sets `stopped`.
        if (ok && !stopped) ok = file.commit();
        if (!ok) systemCode = file.error();
        return ok ? FileResult::Ok : FileResult::WriteFailed;
    }
};

HistorySave::HistorySave(std::shared_ptr<const history::ReceiveHistory> history, std::u16string path, Form form,
                         ReceiveViewSettings view, std::size_t hexBytes, std::function<void()> finished)
    : path_(std::move(path)), state_(std::make_shared<State>()) {
    // Set before the thread starts, since a short save may finish at once.
    state_->owner.tell = std::move(finished);
    startCounted([state = state_, history = std::move(history), path = path_, form, view, hexBytes] {
        // The result is stored before the owner is told, so the callback can read result() and
        // systemCode(). The thread holds the state, not the HistorySave, which may be gone by now.
        state->result = state->run(*history, path, form, view, hexBytes);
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
int HistorySave::systemCode() const { return state_->systemCode.load(); }

struct ReceiveLog::State {
    Owner owner;
    // Not under the mutex: start() opens it before the thread exists, and from then on only run()
    // uses it.
    platform::FileWriter file;
    std::mutex mutex;  // guards what follows
    std::condition_variable wake;
    std::string queued;
    bool stopping = false;
    bool failed = false;
    int systemCode = 0;  // why it failed

    // Only the first failure counts, so the owner is told once. It is told after the lock is
    // released, because its callback may ask systemCode(), which takes the same mutex.
    void fail(int code) {
        {
            std::lock_guard lock(mutex);
            if (failed) return;
            failed = true;
            systemCode = code;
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
                // Takes all that is queued in one swap and writes it without the lock, so write()
                // does not wait for the disk. The two strings trade buffers and keep their
                // capacity.
                writing.swap(queued);
                queued.clear();
                // Stops only when nothing was left to take: with 300 bytes queued at the stop,
                // this turn writes them and the next one ends the loop.
                stop = stopping && writing.empty();
            }
            if (stop) break;
            if (beforeDiskWrite) beforeDiskWrite();
            if (!file.write(writing.data(), writing.size())) {
                fail(file.error());  // nothing more is queued
                break;
            }
            writing.clear();
        }
        // Also reached after a failed write, where another fail() changes nothing.
        if (!file.commit()) fail(file.error());
    }
};

std::function<void()> ReceiveLog::beforeDiskWrite;

ReceiveLog::ReceiveLog(std::u16string path, std::shared_ptr<State> state)
    : path_(std::move(path)), state_(std::move(state)) {}

std::unique_ptr<ReceiveLog> ReceiveLog::start(const std::u16string& path, std::function<void()> failed,
                                              int* openError) {
    auto state = std::make_shared<State>();
    // Opened on the caller's thread, so that a failure comes back at once as null and an error
    // code, with no thread started.
    if (!state->file.open(path)) {
        if (openError) *openError = state->file.error();
        return nullptr;
    }
    state->owner.tell = std::move(failed);
    startCounted([state] { state->run(); });
    return std::unique_ptr<ReceiveLog>(new ReceiveLog(path, std::move(state)));
}

ReceiveLog::~ReceiveLog() {
    state_->owner.forget();
    {
        std::lock_guard lock(state_->mutex);
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep. The destructor does not wait for the remaining bytes to be written.
        state_->stopping = true;
    }
    state_->wake.notify_one();
}

int ReceiveLog::systemCode() const {
    std::lock_guard lock(state_->mutex);
    return state_->systemCode;
}

void ReceiveLog::write(std::string_view bytes) {
    bool overflow = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->failed) return;
        // A chunk that would pass the limit is refused whole and ends the log, so the file never
        // has a gap in the middle; one that just reaches the limit still fits.
        if (state_->queued.size() + bytes.size() > kBacklogLimit)
            overflow = true;
        else
            state_->queued += bytes;
    }
    if (overflow)
        state_->fail(0);
    else
        state_->wake.notify_one();
}

}  // namespace ui
