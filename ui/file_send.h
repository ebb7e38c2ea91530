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
    // `piece`: the bytes handed over at a time; `ahead`: at most this many wait in the link.
    FileSend(std::size_t piece, std::size_t ahead) : piece_(piece), ahead_(ahead) {}

    // False when the path is not a file that can be read.
    bool open(std::u16string_view path) { return file_.open(path); }

    enum class Step {
        More,        // call again later
        Done,        // the whole file has been handed over and the link has taken it
        ReadFailed,  // the file could not be read on
        NotSent,     // the link took no more (it has ended or failed)
    };
    // Hands the link more of the file while less than `ahead` bytes wait in it.
    Step feed(links::Link& link);
    // How much of the file has been handed over, from 0 to 1.
    double progress() const;
    std::uint64_t handedOver() const { return handed_; }

  private:
    platform::FileReader file_;
    const std::size_t piece_, ahead_;
    std::uint64_t handed_ = 0;
    bool ended_ = false;  // the end of the file has been read
};

}  // namespace ui
