#include <windows.h>

#include "pseudo_terminal.h"

namespace platform {

int PseudoTerminal::open(const std::string&, const std::string&, const SerialSettings&) { return ERROR_NOT_SUPPORTED; }
bool PseudoTerminal::peerOpen() const { return false; }
std::optional<SerialSettings> PseudoTerminal::line() const { return std::nullopt; }
long PseudoTerminal::read(std::uint8_t*, std::size_t) { return -1; }
long PseudoTerminal::write(const char*, std::size_t) { return -1; }
void PseudoTerminal::close() {}
bool pseudoTerminalsExist() { return false; }

std::string pseudoTerminalFolder() { return {}; }

}  // namespace platform
