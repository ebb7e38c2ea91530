/*
 * Reads and drives the control lines of an open port through the modemCalls function table. Each
 * call loads the handle once; a handle of -1 gives no value or false.
 */
#include "serial_port.h"

namespace platform {

std::optional<unsigned> SerialPort::modemLines() const {
    const std::intptr_t port = handle_.load();
    if (port == -1) return std::nullopt;
    return modemCalls.get(port);
}

bool SerialPort::setModemLine(ModemLine line, bool on) {
    const std::intptr_t port = handle_.load();
    return port != -1 && modemCalls.set(port, line, on);
}

bool SerialPort::setOutputs(const ModemOutputs& outputs) {
    bool ok = true;
    // The call stands before "&& ok", so RTS is still set when DTR failed.
    if (outputs.dtr) ok = setModemLine(kDtr, *outputs.dtr) && ok;
    if (outputs.rts) ok = setModemLine(kRts, *outputs.rts) && ok;
    return ok;
}

bool SerialPort::setBreak(bool on) {
    const std::intptr_t port = handle_.load();
    return port != -1 && modemCalls.setBreak(port, on);
}

}  // namespace platform
