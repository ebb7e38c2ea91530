// `--send-file FILE ... --protocol P` and `--receive-files FOLDER --protocol P` with
// `--tcp ADDRESS` or `--serial NAME`: files sent or received by XMODEM, XMODEM-1K, YMODEM
// or ZMODEM over the link, for scripts that flash devices. Each file received and where it
// went is said on standard output; what happened to names, and how the transfer ended, on
// standard error. Status 0 only when every file went whole; 1 otherwise (a file refused,
// a failure, a cancel by either side or by an interrupt, a lost link).
#pragma once

#include <string>
#include <vector>

#include "link/open_link.h"
#include "platform/serial_port.h"
#include "transfer/transfer.h"

namespace app {

struct TransferJob {
    bool send = true;
    transfer::Protocol protocol = transfer::Protocol::Zmodem;
    std::vector<std::string> files;  // send
    std::string folder;              // receive: the folder (XMODEM: the file)
};

int runHeadlessTransfer(const links::Endpoint& endpoint, const TransferJob& job,
                        const platform::ModemOutputs& outputs = {});

}  // namespace app
