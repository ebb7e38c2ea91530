// Files the user chose, for the terminal's saves and logs. Written in pieces, every
// failure (no permission, a full disk, a pipe whose reader has gone) reported.
//
// Only regular files are written: a FIFO, a device or a folder is refused at once,
// without waiting for a reader. A log writes into the file itself (created or emptied);
// a save writes a new file beside its target (a symbolic link followed to the file it
// names) and puts it in the target's place only when it is complete, so the target is
// either as it was or the whole new file. A save that does not complete removes only the
// file it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class FileWriter {
  public:
    FileWriter() = default;
    ~FileWriter() { discard(); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // The file itself, created or emptied (a log).
    bool open(std::u16string_view path);
    // A new file beside `path` that commit() puts in its place (a save).
    bool openReplacing(std::u16string_view path);
    // A new file beside `path` that commit() puts there only if nothing has taken the name
    // meanwhile (a received file: nothing is ever replaced, a symbolic link not followed).
    bool openNew(std::u16string_view path);
    bool write(const void* data, std::size_t size);
    // Closes the file and, for a save, puts it in its target's place. False when the file
    // could not be completed (a save's target then stays as it was).
    bool commit();
    // Closes the file; a save's new file is removed, its target left as it was.
    void discard();
    bool isOpen() const { return handle_ != kClosed; }
    // The system's code of why the last open, write or commit failed (system_error.h says
    // what it means); 0 when the file was refused without one (not a regular file).
    int error() const { return error_; }

  private:
    bool failed(int code);  // keeps the code; false
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    std::string target_, temporary_;  // a save's, in the system's form of a path
    bool replace_ = true;
    int error_ = 0;
};

// What a path names, without following a last symbolic link: nothing, a regular file
// (with its size), or something else (a folder, a link, a device).
struct PathInfo {
    enum Kind { Nothing, File, Other } kind = Nothing;
    std::uint64_t size = 0;
};
PathInfo pathInfo(std::u16string_view path);

// Whether two paths name the same file (after symbolic links), whether it exists or not.
bool sameFile(std::u16string_view a, std::u16string_view b);

}  // namespace platform
