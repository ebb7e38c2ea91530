// A pseudo-terminal that other programs open as if it were a serial port: its device side
// is raw and only this user may open it, and a symbolic link of a stable name leads to it.
// The program holds the other side (the master) and reads and writes it without blocking.
// Other programs may open and close the device as often as they like; while none holds it
// open, the master reports it hung up.
//
// Linux only: elsewhere open() fails with the system's "not supported".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serial_settings.h"

namespace platform {

class PseudoTerminal {
  public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Makes the pseudo-terminal with the line `line` and, when `folder` is given, the link
    // `name` in it (the folder is made, for this user alone, when missing; a link of that
    // name left by a program that has gone is replaced; one still in use makes the name
    // `name-2`, `name-3`, ...). 0, or the system's code of why not.
    int open(const std::string& folder, const std::string& name, const SerialSettings& line = {});
    // The name to give other programs: the link, or the device itself when there is none.
    const std::string& path() const { return link_.empty() ? device_ : link_; }
    const std::string& device() const { return device_; }
    std::intptr_t handle() const { return master_; }
    bool isOpen() const { return master_ != -1; }
    // Whether another program holds the device open now.
    bool peerOpen() const;
    // The line the device side is set to now (by stty, tcsetattr, ...).
    std::optional<SerialSettings> line() const;
    // What the other program wrote: a count, 0 when none is there, -1 on failure.
    long read(std::uint8_t* buffer, std::size_t size);
    // Writes what the device side takes now: a count (0: it is full), -1 on failure.
    long write(const char* data, std::size_t size);
    // Closes the master and removes the link, if it still leads here.
    void close();

  private:
    std::intptr_t master_ = -1;
    std::string device_, link_;
};

// Whether the system has pseudo-terminals.
bool pseudoTerminalsExist();
// Where the links to this user's pseudo-terminals are kept: $XDG_RUNTIME_DIR/vxnl48, or
// nothing when the system gives no such folder.
std::string pseudoTerminalFolder();
// The link's name for a device ("ttyVX-192.0.2.10", "ttyVX-ttyUSB0"): characters other
// than letters, digits, '.', '-' and '_' become '_'.
std::string pseudoTerminalName(std::u16string_view device);

}  // namespace platform
