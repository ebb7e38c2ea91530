// `vxnl48 --tcp ADDRESS` and `vxnl48 --serial NAME` (with the line's
// speed, framing and flow control, and DTR and RTS, when given): a link without a window. Standard
// input goes to the link as it is, and what the link receives goes to standard output,
// until either side ends.
#pragma once

#include <string>

#include "platform/serial_port.h"
#include "platform/serial_settings.h"

#include "link/open_link.h"

namespace app {

int runHeadlessTcp(const std::string& address);
// `vxnl48 --connect HOST:PORT`: the same to any host and port, raw, telnet or RFC 2217.
int runHeadlessNetwork(const links::NetworkAddress& address);
// The outputs given are set once the port is open: a port that cannot set them (it has no
// modem lines) ends the bridge with a message and status 1.
int runHeadlessSerial(const std::string& portName, const platform::SerialSettings& settings = {},
                      const platform::ModemOutputs& outputs = {});

// `--tcp ADDRESS` or `--serial NAME` with `--pty` or `--serve PORT`: the link served to
// other programs (link/bridge.h) until an interrupt or SIGTERM ends it (status 0). The
// name other programs open (the pseudo-terminal's, or ADDRESS:PORT) goes to standard
// output once it is served. A device that goes away is opened again until it returns,
// each loss and return said on standard error, as is what happens to the bridge (a
// program came or left, a line refused). A link that cannot be opened at first, or a
// bridge that cannot be made, ends with its message and status 1.
struct Serving {
    enum class Kind { PseudoTerminal, Raw, ComPort } kind = Kind::PseudoTerminal;
    std::uint16_t port = 0;
    std::string listen;
};
int serveHeadless(const links::Endpoint& endpoint, const Serving& serving, const platform::ModemOutputs& outputs = {});

}  // namespace app
