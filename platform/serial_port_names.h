// The names of the machine's serial ports, as the kernel's tty class lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Here: the real serial devices under `source`, /sys/class/tty (those backed by a device;
// virtual consoles and pseudo-terminals have none), in natural order (ttyS2 before ttyS10);
// a serial-core port whose type reads 0 has no hardware behind it and is left out. On
// Windows: the ports that the registry lists under HARDWARE\DEVICEMAP\SERIALCOMM, in the
// registry's order (`source` is not used). A name that could change a path is never listed.
std::vector<std::string> listSerialPortNames(const std::string& source = "/sys/class/tty");

// What the system calls each port, by name, where it says more than the name. Here: the
// adapter's maker and model, as the USB device above the port in `source` gives them
// (/sys/class/tty/ttyUSB0/device, up to the device with a product). On Windows: each
// present port's friendly name from SetupAPI (`source` is not used).
std::map<std::string, std::string> serialPortDescriptions(const std::string& source = "/sys/class/tty");

// A description as the port box shows it: one line of printable characters, at most 64
// of them, without the " (NAME)" that a friendly name ends in.
std::string cleanPortDescription(std::string_view text, const std::string& name);

// "NAME (description)", or the name alone; and the name again from such a label (a
// port's name has no spaces).
std::string serialPortLabel(const std::string& name, const std::string& description);
std::string serialPortNameOfLabel(std::string_view label);

// Natural order: ttyS2 before ttyS10, since runs of digits compare by their value.
bool serialPortNameLess(const std::string& a, const std::string& b);

// True for a plain device-file name: printable ASCII, no '/' or '\\', not "." or "..".
bool isSafeDeviceName(std::string_view name);

// A port's name from the data of its registry value (UTF-16LE as returned, `size` bytes):
// the low byte of each unit, up to the first unit whose low byte is zero.
std::string serialPortNameFromRegistryData(const std::uint8_t* data, std::size_t size);

}  // namespace platform
