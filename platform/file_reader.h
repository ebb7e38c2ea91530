// A file read from the start in pieces, for the terminal's file sends: opened for reading
// only (a folder, a device or a FIFO is refused), its size known at the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class FileReader {
  public:
    FileReader() = default;
    ~FileReader() { close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False when the path is not a regular file that can be read.
    bool open(std::u16string_view path);
    // Up to `size` bytes: the count, 0 at the end, -1 when reading failed.
    long read(void* data, std::size_t size);
    std::uint64_t size() const { return size_; }
    void close();

  private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    std::uint64_t size_ = 0;
};

}  // namespace platform
