// `vxnl48 --tcp ADDRESS` and `vxnl48 --serial NAME` (with the line's
// speed, framing and flow control, and DTR and RTS, when given): a link without a window. Standard
// input goes to the link as it is, and what the link receives goes to standard output,
// until either side ends.
#pragma once

#include <string>

#include "platform/serial_port.h"
#include "platform/serial_settings.h"

namespace app {

int runHeadlessTcp(const std::string& address);
// The outputs given are set once the port is open: a port that cannot set them (it has no
// modem lines) ends the bridge with a message and status 1.
int runHeadlessSerial(const std::string& portName, const platform::SerialSettings& settings = {},
                      const platform::ModemOutputs& outputs = {});

}  // namespace app
