// A file going out through the terminal's link, read as it goes: the window hands it to
// the link a piece at a time and keeps only a little of it waiting there, so that a file
// of any size costs a few pieces of memory, and a cancel (which drops what waits) takes
// effect within about one piece on the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/link.h"
#include "platform/file_reader.h"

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

  private:
    platform::FileReader file_;
    const std::size_t piece_, ahead_;
    std::uint64_t handed_ = 0;
    std::uint64_t gone_ = 0;  // of what was handed over, what has left the PC
    bool ended_ = false;      // the end of the file has been read
};

}  // namespace ui
