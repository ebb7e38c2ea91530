/*
 * Frames outgoing bytes and queues them; a write that fails later reaches the window through the
 * queue's callback.
 */
#include "link.h"

namespace links {

Link::Link(LinkWindow& window, SendQueue::Writer write)
    : window_(window), sendQueue_(std::move(write), [this] { window_.postSendFailed(); }) {}

LinkResult Link::send(std::string bytes) {
    if (!isOpen() || !sendQueue_.push(framed(std::move(bytes)))) return {LinkStatus::NotOpen};
    return {};
}

}  // namespace links
