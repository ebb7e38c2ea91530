/*
 * Opens every kind of endpoint in the same order: make the link, show it to the owner, open it,
 * trace the outcome. The overloads for single kinds choose the link type and the opening call,
 * which one template runs. Those for the variant pick the kind at run time and pass on to them.
 */
#include "link/open_link.h"

#include "platform/trace.h"
#include "platform/utf.h"

namespace links {

std::string endpointName(const TcpAddress& endpoint) {
    return "TCP " + platform::utf16ToUtf8(endpoint.address) + ":" + std::to_string(endpoint.port);
}

std::string endpointName(const SerialPortLine& endpoint) {
    // Indexed by the flow's enum value, so the order here must follow the enum's.
    static constexpr const char* kFlow[] = {"no flow control", "RTS/CTS", "XON/XOFF"};
    return "serial " + endpoint.port + " " + std::to_string(endpoint.line.baud) + " " +
           platform::framingText(endpoint.line) + " " + kFlow[static_cast<int>(endpoint.line.flow)];
}

std::string endpointName(const NetworkAddress& endpoint) {
    static constexpr const char* kSpoken[] = {"TCP", "telnet", "RFC 2217"};
    // A colon marks an IPv6 address, and brackets keep it apart from the port: host ::1 and port
    // 23 over telnet give "telnet [::1]:23".
    const bool v6 = endpoint.host.find(':') != std::string::npos;
    return std::string(kSpoken[static_cast<int>(endpoint.telnet)]) + " " + (v6 ? "[" : "") + endpoint.host +
           (v6 ? "]" : "") + ":" + std::to_string(endpoint.port);
}

std::string endpointName(const Endpoint& endpoint) {
    // The overload follows from the alternative's type. A kind added to the variant needs one of
    // its own, or it would convert back to Endpoint and this call would recurse without end.
    return std::visit([](const auto& e) { return endpointName(e); }, endpoint);
}

void traceLinkResult(std::string_view area, const std::string& name, const LinkResult& result) {
    if (!platform::tracing()) return;
    switch (result.status) {
        case LinkStatus::Ok:
            platform::trace(area, name + ": open");
            return;
        case LinkStatus::CannotConnect:
            // Here systemCode is the connect's result, not a system error number, so it is put in
            // words here and not by traceFailure.
            platform::trace(area, name + ": no connection (" +
                                      (result.systemCode == kTcpRefused ? std::string("refused")
                                       : result.systemCode == kTcpTimedOut
                                           ? "no answer in " + std::to_string(kConnectTimeoutMs) + " ms"
                                           : std::string("failed")) +
                                      ")");
            return;
        case LinkStatus::PortOpenFailed:
            platform::traceFailure(area, name + ": the port did not open", result.systemCode);
            return;
        case LinkStatus::PortSetupFailed:
            platform::traceFailure(area, name + ": the line was refused", result.systemCode);
            return;
        case LinkStatus::PortPurgeFailed:
            platform::traceFailure(area, name + ": the port could not be emptied", result.systemCode);
            return;
        case LinkStatus::NotOpen:
            platform::trace(area, name + ": not open");
            return;
    }
}

namespace {

// Makes the link, tells `made`, opens it with `open` and traces both.
template <class LinkType, class E, class Open>
Opened<LinkType> opened(const E& endpoint, LinkWindow& window, const Made& made, Open open) {
    auto link = std::make_unique<LinkType>(window);
    if (made) made(*link);
    platform::trace("link", endpointName(endpoint) + ": opening");
    const LinkResult result = open(*link);
    traceLinkResult("link", endpointName(endpoint), result);
    // A link that failed to open is handed over too; the caller tells by the result.
    return {std::move(link), result};
}

}  // namespace

Opened<TcpLink> openLink(const TcpAddress& e, LinkWindow& window, const Made& made) {
    return opened<TcpLink>(e, window, made, [&](TcpLink& l) { return l.openTcpLink(e.address, e.port); });
}

Opened<SerialLink> openLink(const SerialPortLine& e, LinkWindow& window, const Made& made) {
    return opened<SerialLink>(e, window, made,
                              [&](SerialLink& l) { return l.openSerialLink(e.port, e.directory, e.line); });
}

Opened<TcpLink> openLink(const NetworkAddress& e, LinkWindow& window, const Made& made) {
    return opened<TcpLink>(e, window, made, [&](TcpLink& l) { return l.openNetworkLink(e.host, e.port, e.telnet); });
}

Opened<Link> openLink(const Endpoint& endpoint, LinkWindow& window, const Made& made) {
    return std::visit(
        [&](const auto& e) -> Opened<Link> {
            // Opened<TcpLink> does not convert to Opened<Link>, so the result is rebuilt: the
            // pointer moves to the base type, whose virtual destructor lets the owner delete any
            // kind.
            auto opened = openLink(e, window, made);
            return {std::move(opened.link), opened.result};
        },
        endpoint);
}

}  // namespace links
