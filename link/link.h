// The two links behind one table of operations, so that the terminal window and the
// headless bridge choose a link once, when they open it, and never branch on it again.
//
// Opening differs (an address for TCP, a port name for the serial link) and stays with
// each link; everything after it goes through the table:
//   bytesOf      the bytes a text of the send box goes out as
//   send         queues bytes; false when the link is not open (never opened, ended by
//                the device, or a failed write)
//   receiveLoop  the receive thread's procedure, while its mark is set
//   close        clears the receive thread's mark, wakes and joins every thread of the
//                link, closes it; safe to call again
//   endSending   after the last send, once nothing is pending: ends the sending side.
//                True when the device then ends its side by itself (TCP's half-close:
//                the receive thread ends when it does); false when the link has no such
//                end (a serial line)
//   isOpen, sendPending
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "receive_handoff.h"
#include "thread_mark.h"

namespace links {

struct LinkOps {
    std::string (*bytesOf)(std::u16string_view text);
    bool (*send)(LinkWindow& window, std::string bytes);
    void (*receiveLoop)(LinkWindow& window, const ThreadMark& mark);
    void (*close)(ThreadMark& receiver);
    bool (*endSending)();
    bool (*isOpen)();
    std::size_t (*sendPending)();
};

extern const LinkOps tcpLink;
extern const LinkOps serialLink;

}  // namespace links
