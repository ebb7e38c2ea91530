// `vxnl48 --tcp ADDRESS` and `vxnl48 --serial NAME` (with the line's
// speed, framing and flow control when given): a link without a window. Standard
// input goes to the link as it is, and what the link receives goes to standard output,
// until either side ends.
#pragma once

#include <string>

#include "platform/serial_settings.h"

namespace app {

int runHeadlessTcp(const std::string& address);
int runHeadlessSerial(const std::string& portName, const platform::SerialSettings& settings = {});

}  // namespace app
