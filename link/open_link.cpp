#include "link/open_link.h"

namespace links {

Opened<TcpLink> openLink(const TcpAddress& endpoint, LinkWindow& window, const Made& made) {
    auto link = std::make_unique<TcpLink>(window);
    if (made) made(*link);
    const LinkResult result = link->openTcpLink(endpoint.address, endpoint.port);
    return {std::move(link), result};
}

Opened<SerialLink> openLink(const SerialPortLine& endpoint, LinkWindow& window, const Made& made) {
    auto link = std::make_unique<SerialLink>(window);
    if (made) made(*link);
    const LinkResult result = link->openSerialLink(endpoint.port, endpoint.directory, endpoint.line);
    return {std::move(link), result};
}

Opened<Link> openLink(const Endpoint& endpoint, LinkWindow& window, const Made& made) {
    return std::visit(
        [&](const auto& e) -> Opened<Link> {
            auto opened = openLink(e, window, made);
            return {std::move(opened.link), opened.result};
        },
        endpoint);
}

}  // namespace links
