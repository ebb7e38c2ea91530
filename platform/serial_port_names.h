// The names of the machine's serial ports, as the kernel's tty class lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The real serial devices under sysClassTty (those backed by a device; virtual consoles
// and pseudo-terminals have none), in natural order (ttyS2 before ttyS10). A serial-core
// port whose type reads 0 has no hardware behind it and is left out. A name that could
// change a path under /dev is never listed.
std::vector<std::string> listSerialPortNames(const std::string& sysClassTty = "/sys/class/tty");

// Natural order: ttyS2 before ttyS10, since runs of digits compare by their value.
bool serialPortNameLess(const std::string& a, const std::string& b);

// True for a plain device-file name: printable ASCII, no '/', not "." or "..".
bool isSafeDeviceName(std::string_view name);

}  // namespace platform
