#include "link.h"

#include "platform/locale_codec.h"
#include "serial_link.h"
#include "tcp_link.h"

namespace links {

const LinkOps tcpLink = {
    platform::encodeToLocale,
    [](LinkWindow& window, std::string bytes) {
        return sendTcpBytes(window, std::move(bytes)) == 0;
    },
    tcpReceiveLoop,
    closeTcpLink,
    endTcpSending,
    tcpLinkOpen,
    tcpSendPending,
};

const LinkOps serialLink = {
    serialBytesOf,
    sendSerialBytes,
    serialReadLoop,
    closeSerialLink,
    [] { return false; },
    serialLinkOpen,
    serialSendPending,
};

}  // namespace links
