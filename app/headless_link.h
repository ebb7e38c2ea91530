// `vxnl48 --tcp ADDRESS` and `vxnl48 --serial NAME`: a link without a window. Standard
// input goes to the link as it is, and what the link receives goes to standard output,
// until either side ends.
#pragma once

#include <string>

namespace app {

int runHeadlessTcp(const std::string& address);
int runHeadlessSerial(const std::string& portName);

}  // namespace app
