// Where received files go: a folder the user chose (YMODEM, ZMODEM), or one file the user
// named (XMODEM). The names come from the device and are never trusted: only their last
// component is used, made safe for both systems or refused (safeName), and nothing is
// written outside the folder. A file that is there already is never replaced: the new one
// takes a free name beside it ("name (2).ext"), unless the sender asks to go on with it
// (ZMODEM's resume) and it is shorter than the file offered. Each file is written beside
// its final name and put there only when it is whole; a file that does not end whole
// leaves nothing behind.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_writer.h"
#include "transfer.h"

namespace transfer {

// A file to send, read whole (its name as the path gives it): none when it is not a file
// that can be read to its end.
std::optional<FileToSend> readFileToSend(std::u16string_view path);

// A name a sender gave, as one a file may have on either system, or nothing when none can
// be made of it. `changed` says whether it is other than the name's last component.
// Control characters and those Windows refuses (<>:"|?* and so a drive letter) become
// '_', as do bytes that are no UTF-8; dots and spaces at the end go; a name of a device
// on Windows (CON, NUL, COM1, LPT1, ...) gets '_' before it; a long name is cut to
// kNameBytes, keeping its extension; "", "." and ".." are refused.
constexpr std::size_t kNameBytes = 200;
std::optional<std::string> safeName(const std::string& given, bool* changed = nullptr);

class FolderSink final : public Sink {
  public:
    struct Note {
        enum Kind {
            Saved,       // used: the file's name in the folder; size
            Renamed,     // given was made safe: used
            Kept,        // a file named `given` was there: the new one is `used`
            Resumed,     // went on with `used` after `size` bytes it held
            Refused,     // given could not be a name
            Complete,    // `used` was already whole: not received again
            NotWritten,  // used could not be written: error (the system's code)
        } kind;
        std::string given, used;
        std::uint64_t size = 0;
        int error = 0;
    };
    // folder: where files go. file: for XMODEM, the one file the user named (replaced if
    // there: the user was asked when naming it).
    explicit FolderSink(std::u16string folder, std::u16string file = {});
    ~FolderSink() override { abandon(); }

    bool begin(const std::string& name, std::uint64_t size) override;
    std::int64_t beginAt(const std::string& name, std::uint64_t size, bool resume) override;
    bool write(const char* data, std::size_t size) override;
    bool end() override;
    void abandon() override;

    // What happened, in order, since the last look.
    std::vector<Note> takeNotes();

  private:
    std::u16string pathOf(const std::string& name) const;
    std::u16string folder_, file_;
    platform::FileWriter writer_;
    std::string used_;
    std::uint64_t written_ = 0;
    std::vector<Note> notes_;
};

}  // namespace transfer
