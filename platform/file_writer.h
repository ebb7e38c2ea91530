// A file written from the start, for the terminal's saves and logs: created (or emptied),
// written in pieces, closed; every failure (no permission, a full disk) is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class FileWriter {
  public:
    FileWriter() = default;
    ~FileWriter() { close(); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool open(std::u16string_view path);
    bool write(const void* data, std::size_t size);
    // False when the file could not be completed.
    bool close();
    bool isOpen() const { return handle_ != kClosed; }

  private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

void removeFile(std::u16string_view path);

}  // namespace platform
