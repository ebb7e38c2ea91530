// The writers of the terminal's files: a save of the whole history and a log of every byte
// from its start on. Each writes on a thread of its own, so that the window never waits on
// the disk, and tells the window when it ends or fails through the function it was given
// (called on that thread, never once the window has let the file go).
//
// Letting go of a file never waits either: a save stops where it is and removes the new
// file it made (the file it was to replace stays as it was); a log writes what it still
// holds and closes, on its own thread. waitForFileWrites() waits for those at the end.
// The writers own their files and threads; they read a snapshot of the history (a save)
// or the bytes handed to them (a log), and never touch a window.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "history/receive_history.h"
#include "ui/terminal/receive_rows.h"

namespace ui {

enum class FileResult { Ok, OpenFailed, WriteFailed };

// Waits at most `timeout` for the files let go to be written and closed; true when every
// one has been.
bool waitForFileWrites(std::chrono::milliseconds timeout);

class HistorySave {
  public:
    enum class Form { Raw, Shown };  // the bytes as received, or the view's rows

    // The view's rows are those of `view` with `hexBytes` a hex row.
    HistorySave(std::shared_ptr<const history::ReceiveHistory> history, std::u16string path, Form form,
                ReceiveViewSettings view, std::size_t hexBytes, std::function<void()> finished);
    // Stops a save that runs, without waiting for it.
    ~HistorySave();
    HistorySave(const HistorySave&) = delete;
    HistorySave& operator=(const HistorySave&) = delete;

    double progress() const;    // 0 to 1
    FileResult result() const;  // once `finished` was called
    int systemCode() const;     // why it failed, in the system's code (0: no code)
    const std::u16string& path() const { return path_; }

    // Runs on the save's thread before each piece (tests stand in a slow disk with it).
    static std::function<void()> beforePiece;

  private:
    struct State;
    std::u16string path_;
    std::shared_ptr<State> state_;
};

class ReceiveLog {
  public:
    // What may wait for the disk; past it the log fails rather than hold more.
    static constexpr std::size_t kBacklogLimit = 4 << 20;

    // Null when the file cannot be opened (or is not a regular file); `openError` then
    // holds the system's code of why (0: no code).
    static std::unique_ptr<ReceiveLog> start(const std::u16string& path, std::function<void()> failed,
                                             int* openError = nullptr);
    // Stops the log without waiting: what is queued is written, then the file closes.
    ~ReceiveLog();
    ReceiveLog(const ReceiveLog&) = delete;
    ReceiveLog& operator=(const ReceiveLog&) = delete;

    // Queues bytes; never waits for the disk. Past the backlog's limit the log fails.
    void write(std::string_view bytes);
    const std::u16string& path() const { return path_; }
    // Once `failed` was called: why, in the system's code (0: no code, the backlog full).
    int systemCode() const;

    // Runs on the log's thread before each write (tests stand in a slow disk with it).
    static std::function<void()> beforeDiskWrite;

  private:
    struct State;
    ReceiveLog(std::u16string path, std::shared_ptr<State> state);
    std::u16string path_;
    std::shared_ptr<State> state_;
};

}  // namespace ui
