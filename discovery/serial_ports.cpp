/*
 * Fills the box afresh and selects entry 0 when the view reports any entries.
 */
#include "serial_ports.h"

namespace discovery {

void listSerialPorts(SerialPortView& view, const std::vector<std::string>& names) {
    view.clearSerialPorts();
    for (const auto& name : names) view.appendSerialPort(name);
    if (view.serialPortCount() != 0) view.selectSerialPort(0);
}

}  // namespace discovery
