// The terminal's files: a save of the whole history and a log of every byte from its start
// on. Each writes on a thread of its own, so that the window never waits on the disk,
// and tells the window when it ends or fails through the function it was given (called
// on that thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/receive_history.h"
#include "receive_view.h"

namespace ui {

enum class FileResult { Ok, OpenFailed, WriteFailed };

class HistorySave {
  public:
    enum class Form { Raw, Shown };  // the bytes as received, or the view as the box shows it

    HistorySave(std::shared_ptr<const history::ReceiveHistory> history, std::u16string path,
                Form form, ReceiveViewSettings view, std::function<void()> finished);
    // Stops a save that runs; a save that did not end leaves no file behind.
    ~HistorySave();

    double progress() const { return progress_.load(); }  // 0 to 1
    FileResult result() const { return result_; }  // once `finished` was called

  private:
    FileResult run(std::stop_token stop);

    std::shared_ptr<const history::ReceiveHistory> history_;
    std::u16string path_;
    Form form_;
    ReceiveViewSettings view_;
    std::atomic<double> progress_{0};
    FileResult result_ = FileResult::Ok;
    std::jthread thread_;  // last: it starts once everything else is set
};

class ReceiveLog {
  public:
    // Null when the file cannot be opened.
    static std::unique_ptr<ReceiveLog> start(const std::u16string& path, std::function<void()> failed);
    // Writes what is queued, then closes the file.
    ~ReceiveLog();

    // Queues bytes; never waits for the disk.
    void write(std::string_view bytes);

  private:
    ReceiveLog() = default;
    void run();

    std::function<void()> onFailed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string queued_;
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    struct File;
    std::unique_ptr<File> file_;
    std::thread thread_;
};

}  // namespace ui
