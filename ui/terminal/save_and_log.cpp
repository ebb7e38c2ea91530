/*
 * Starts and finishes the saving and logging of one terminal window's received data, and counts
 * chunks to know what a file already holds. A non-null save_ or log_ means that writer is there,
 * so a window has at most one of each. The writers' callbacks do no more than post a window
 * message; the outcome is then handled in saveDone or logFailed, where the writer is dropped. A
 * list shared by the windows lets inUse compare a new path with the files being written before a
 * writer starts.
 */
#include "ui/terminal/save_and_log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "framework/message_box.h"
#include "link/link_messages.h"
#include "platform/file_writer.h"
#include "platform/local_time.h"
#include "platform/trace.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/private_messages.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/text.h"

namespace ui {

namespace {

// A save that takes longer than this shows its progress in the title.
constexpr auto kSaveShownAfter = std::chrono::milliseconds(300);
// The period of kSaveTimer. Against the 300 ms above, the tick at 200 ms is too early for progress
// and the one at 400 ms is the first that can show it.
constexpr int kSaveTitleMs = 200;

// Every window's save and log (on the user-interface thread only).
std::vector<const SaveAndLog*>& everyOne() {
    // Built on first use, so it is there for whichever object registers first. The pointers own
    // nothing: the constructor adds them and the destructor must take them out.
    static std::vector<const SaveAndLog*> all;
    return all;
}

std::u16string suggestedName(const char* extension) {
    const std::tm t = platform::localTime(std::time(nullptr));
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become "202403".
    char name[64];
    std::snprintf(name, sizeof name, "received-%04d%02d%02d-%02d%02d%02d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, extension);
    return platform::utf8ToUtf16(name);
}

}  // namespace

std::function<std::u16string(framework::CDialog&, int, const std::vector<framework::FileType>&, int&)>
    SaveAndLog::chooseFile =
        [](framework::CDialog& window, int titleId, const std::vector<framework::FileType>& types, int& chosenType) {
            // Read before the dialog opens, so the suggested extension follows the type
            // preselected by the caller, not the one the user picks. The index must be valid on
            // entry, since at() throws otherwise.
            const std::u16string& pattern = types.at(static_cast<std::size_t>(chosenType)).pattern;
            return framework::saveFileName(window, ui::text(titleId),
                                           suggestedName(pattern == u"*.log" ? ".log" : ".bin"), types, chosenType);
        };

SaveAndLog::SaveAndLog(framework::CDialog& window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
    everyOne().push_back(this);
}

SaveAndLog::~SaveAndLog() { std::erase(everyOne(), this); }

bool SaveAndLog::inUse(const std::u16string& path) {
    return std::any_of(everyOne().begin(), everyOne().end(), [&path](const SaveAndLog* s) {
        return (s->log_ && platform::sameFile(path, s->log_->path())) ||
               (s->save_ && platform::sameFile(path, s->save_->path()));
    });
}

void SaveAndLog::save(const history::ReceiveHistory& history, const ReceiveViewSettings& view, std::size_t hexBytes) {
    if (save_) return;
    // An index into the list below: 0 is the raw bytes, 1 the text as shown. The tests of `type ==
    // 1` further down depend on that order.
    int type = 0;
    const std::u16string path = chooseFile(
        window_, res::IDS_SAVE_TITLE,
        {{ui::text(res::IDS_SAVE_TYPE_RAW), u"*.bin"}, {ui::text(res::IDS_SAVE_TYPE_SHOWN), u"*.txt"}}, type);
    if (path.empty()) return;
    if (inUse(path)) {  // a log would lose what the save replaces, or two saves race
        platform::trace("file", "a save to " + platform::utf16ToUtf8(path) + ": the file is in use");
        framework::AfxMessageBox(res::IDS_FILE_IN_USE);
        return;
    }
    platform::trace("file", "a save " + std::string(type == 1 ? "as shown" : "of the bytes") + " to " +
                                platform::utf16ToUtf8(path) + ": started");
    // The save writes what has arrived until now, from a snapshot, on a thread of its own.
    save_ = std::make_unique<HistorySave>(history.snapshot(), path,
                                          type == 1 ? HistorySave::Form::Shown : HistorySave::Form::Raw, view, hexBytes,
                                          [this] { window_.PostMessage(WM_TERM_SAVE_DONE); });
    saveStarted_ = std::chrono::steady_clock::now();
    // Fixes what this save can vouch for. If 10 chunks had arrived at the start and 13 by the end,
    // completion marks 10 as kept, and keepsAll stays false when no log took the other three.
    saveCovers_ = arrivals_;
    window_.SetTimer(kSaveTimer, kSaveTitleMs);
}

void SaveAndLog::saveDone() {
    // The posted message can arrive after end() has already dropped the save.
    if (!save_) return;
    // Result, code and path are copied out first, because the reset below destroys the object that
    // holds them.
    const FileResult result = save_->result();
    const int why = save_->systemCode();
    const std::string traced = "a save to " + platform::utf16ToUtf8(save_->path());
    save_.reset();
    window_.KillTimer(kSaveTimer);
    // The larger value wins because historyCleared may have moved the mark on meanwhile: a save
    // that covers 10 must not pull it back from 15.
    if (result == FileResult::Ok) keptUpTo_ = std::max(keptUpTo_, saveCovers_);
    if (result == FileResult::Ok)
        platform::trace("file", traced + ": done");
    else
        platform::traceFailure("file", traced + (result == FileResult::OpenFailed ? ": did not open" : ": failed"),
                               why);
    changed_();
    if (result != FileResult::Ok) {
        const int message = result == FileResult::OpenFailed ? res::IDS_FILE_OPEN_FAILED : res::IDS_SAVE_FAILED;
        framework::AfxMessageBox(message, withReason(message, reasonLine(why)));
    }
}

void SaveAndLog::toggleLog() {
    if (log_) {
        platform::trace("file", "the log to " + platform::utf16ToUtf8(log_->path()) + ": ended");
        log_.reset();
        changed_();
        return;
    }
    int type = 0;
    const std::u16string path =
        chooseFile(window_, res::IDS_LOG_TITLE, {{ui::text(res::IDS_LOG_TYPE), u"*.log"}}, type);
    if (path.empty()) return;
    if (inUse(path)) {  // a save would replace the log, or two logs would mix
        platform::trace("file", "a log to " + platform::utf16ToUtf8(path) + ": the file is in use");
        framework::AfxMessageBox(res::IDS_FILE_IN_USE);
        return;
    }
    int why = 0;
    // A null result means the file did not open, with the reason in `why`. Starting a log leaves
    // lastUnkept_ alone: chunks that came before it still need a save or a clear before keepsAll
    // is true.
    log_ = ReceiveLog::start(
        path, [this] { window_.PostMessage(WM_TERM_LOG_FAILED); }, &why);
    if (log_)
        platform::trace("file", "a log to " + platform::utf16ToUtf8(path) + ": started");
    else
        platform::traceFailure("file", "a log to " + platform::utf16ToUtf8(path) + ": did not open", why);
    if (!log_)
        framework::AfxMessageBox(res::IDS_FILE_OPEN_FAILED, withReason(res::IDS_FILE_OPEN_FAILED, reasonLine(why)));
    changed_();
}

void SaveAndLog::logFailed() {
    if (!log_) return;
    const int why = log_->systemCode();
    platform::traceFailure("file", "the log to " + platform::utf16ToUtf8(log_->path()) + ": failed", why);
    // The path and the system code have been read by now; they go with the log.
    log_.reset();
    lastUnkept_ = arrivals_;  // the log may have lost what came last
    changed_();
    framework::AfxMessageBox(res::IDS_LOG_FAILED, withReason(res::IDS_LOG_FAILED, reasonLine(why)));
}

// Neither changed_ nor a message box is called here, as the window is going. The object stays in
// the shared list until its destructor, but with both writers gone it no longer blocks a path.
void SaveAndLog::end() {
    save_.reset();
    log_.reset();
    window_.KillTimer(kSaveTimer);
}

std::u16string SaveAndLog::titleSuffix() const {
    std::u16string suffix;
    if (log_) suffix += ui::text(res::IDS_TITLE_LOGGING);
    if (save_ && std::chrono::steady_clock::now() - saveStarted_ > kSaveShownAfter)
        suffix += percentText(res::IDS_TITLE_SAVING, save_->progress());
    return suffix;
}

}  // namespace ui
