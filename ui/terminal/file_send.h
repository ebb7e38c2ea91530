// The terminal's file send: a file going out through the link, read as it goes.
//
// Its pace: every kFileFeedMs (kFileTimer) the window hands the link more of the file, a
// piece at a time (the link's sendPiece), while less than the link's allowance (sendAhead)
// waits in the link and the system; so a file of any size costs a few pieces of memory,
// and a cancel (which drops what waits in the link) takes effect within about one piece on
// the line. The file is sent when all of it has left the PC; its progress shows in the
// title and in the strip under the receive view (transfers.h), whose 中止 cancels it. A lost device, a file that cannot
// be read on or that shrinks ends it with a message.
//
// FileSend is the file and its pace, with no toolkit in it; FileSender runs it in the
// window (the open dialog, the timer, the end). They never touch the receive pane or the
// files of the history.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/cdialog.h"
#include "link/link.h"
#include "platform/file_reader.h"
#include "ui/terminal/connection.h"
#include "ui/terminal/terminal_ids.h"

namespace ui {

class FileSend {
  public:
    // `piece`: the bytes handed over at a time; `ahead`: at most this many wait in the link
    // and the system.
    FileSend(std::size_t piece, std::size_t ahead) : piece_(piece), ahead_(ahead) {}

    // False when the path is not a file that can be read.
    bool open(std::u16string_view path) { return file_.open(path); }

    enum class Step {
        More,        // call again later
        Done,        // the whole file has left the PC
        ReadFailed,  // the file could not be read on
        Shrank,      // the file ended before the size it had when the send began
        NotSent,     // the link took no more (it has ended or failed)
    };
    // Hands the link more of the file while less than `ahead` bytes wait in it and in the
    // system.
    Step feed(links::Link& link);
    // How much of the file has left the PC, from 0 to 1 (as of the last feed).
    double progress() const;
    std::uint64_t gone() const { return gone_; }
    std::uint64_t size() const { return file_.size(); }

  private:
    platform::FileReader file_;
    const std::size_t piece_, ahead_;
    std::uint64_t handed_ = 0;
    std::uint64_t gone_ = 0;  // of what was handed over, what has left the PC
    bool ended_ = false;      // the end of the file has been read
};

class FileSender {
  public:
    // The open dialog (tests answer it): the path, or empty when cancelled.
    static std::function<std::u16string(framework::CDialog&)> chooseFile;

    // `changed` is called when what the title says of the send changes (before any message).
    FileSender(framework::CDialog& window, Connection& connection, std::function<void()> changed)
        : window_(window), connection_(connection), changed_(std::move(changed)) {}

    // ファイル送信…: chooses a file and starts sending it; while one goes out, cancels it.
    void startOrCancel();
    // kFileTimer: hands the link more.
    void feed();
    // The window ends: the send stops, and says nothing.
    void end() {
        send_.reset();
        window_.KillTimer(kFileTimer);
    }

    bool running() const { return send_ != nullptr; }
    // What the title says of the send.
    std::u16string titleSuffix() const;

  private:
    void stop(int message, const char* how);  // with a message, unless 0; how it ended, for the trace

    framework::CDialog& window_;
    Connection& connection_;
    std::function<void()> changed_;
    std::unique_ptr<FileSend> send_;
    std::u16string name_;  // of the file, for the strip
    std::chrono::steady_clock::time_point started_, shown_;
};

}  // namespace ui
