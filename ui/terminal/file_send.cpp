#include "ui/terminal/file_send.h"

#include <algorithm>

namespace ui {

FileSend::Step FileSend::feed(links::Link& link) {
    auto waiting = [&link] { return link.sendPending() + link.heldBySystem(); };
    while (!ended_ && waiting() < ahead_) {
        std::string piece(piece_, '\0');
        const long n = file_.read(piece.data(), piece.size());
        if (n < 0) return Step::ReadFailed;
        if (n == 0) {
            ended_ = true;
            if (handed_ < file_.size()) return Step::Shrank;
            break;
        }
        piece.resize(static_cast<std::size_t>(n));
        if (!link.send(std::move(piece)).ok()) return Step::NotSent;
        handed_ += static_cast<std::uint64_t>(n);
    }
    const std::size_t left = waiting();
    gone_ = handed_ - std::min<std::uint64_t>(handed_, left);
    if (!ended_) return Step::More;
    if (!link.isOpen()) return Step::NotSent;
    return left == 0 ? Step::Done : Step::More;
}

double FileSend::progress() const {
    if (file_.size() == 0) return ended_ ? 1.0 : 0.0;
    return std::min(1.0, static_cast<double>(gone_) / static_cast<double>(file_.size()));
}

}  // namespace ui
