// The terminal's save and log, as the user runs them from the receive box's menu: the file
// dialogs and the names they suggest, starting and stopping, their messages, and what they
// add to the title (受信データを保存… shows its progress once it takes a while).
//
// The writing itself is the writers' (file_writers.h), on threads of their own. A save
// writes a snapshot of the history as it was when it started; a log is handed every chunk
// received from its start on. A save or a log into a file that a save or a log of any
// window writes is refused.
//
// The part never touches the link, the receive box or the send box.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/cdialog.h"
#include "history/receive_history.h"
#include "ui/terminal/file_writers.h"

namespace ui {

class SaveAndLog {
  public:
    // The save dialog (tests answer it): the path, or empty when cancelled; `chosenType`
    // is the index of the file type chosen.
    static std::function<std::u16string(framework::CDialog&, int titleId, const std::vector<framework::FileType>&,
                                        int& chosenType)>
        chooseFile;

    // `changed` is called when what the title says of them changes (before any message).
    SaveAndLog(framework::CDialog& window, std::function<void()> changed);
    ~SaveAndLog();
    SaveAndLog(const SaveAndLog&) = delete;
    SaveAndLog& operator=(const SaveAndLog&) = delete;

    // 受信データを保存…: what has arrived until now, raw or as `view` shows it.
    void save(const history::ReceiveHistory& history, const ReceiveViewSettings& view, std::size_t hexBytes);
    // WM_TERM_SAVE_DONE.
    void saveDone();
    // ログ記録: starts a log, or stops the one that runs.
    void toggleLog();
    // WM_TERM_LOG_FAILED.
    void logFailed();
    // Bytes received: to the log, when one runs.
    void received(std::string_view bytes) {
        ++arrivals_;
        if (log_)
            log_->write(bytes);
        else
            lastUnkept_ = arrivals_;
    }
    // 受信データのクリア: what was received before is gone, so nothing of it is unkept.
    void historyCleared() { keptUpTo_ = arrivals_; }
    // Whether everything received is in a file: a save that completed after it arrived, or
    // the log that ran when it arrived.
    bool keepsAll() const { return lastUnkept_ <= keptUpTo_; }
    // The window ends: a save stops (the file it was to replace stays as it was), a log
    // writes what it holds; neither is waited for.
    void end();

    bool saving() const { return save_ != nullptr; }
    bool logging() const { return log_ != nullptr; }
    // What the title says of them.
    std::u16string titleSuffix() const;

  private:
    // Whether a save or a log of any window writes the file.
    static bool inUse(const std::u16string& path);

    framework::CDialog& window_;
    std::function<void()> changed_;
    std::unique_ptr<ReceiveLog> log_;
    std::unique_ptr<HistorySave> save_;
    std::chrono::steady_clock::time_point saveStarted_;
    // Chunks received, counted: the last one that no log took, the last one a completed
    // save holds, and the last one the running save will hold.
    std::uint64_t arrivals_ = 0, lastUnkept_ = 0, keptUpTo_ = 0, saveCovers_ = 0;
};

}  // namespace ui
