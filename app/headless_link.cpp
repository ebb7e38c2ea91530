#include "headless_link.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "link/bridge.h"
#include "link/link_messages.h"
#include "link/open_link.h"
#include "platform/console.h"
#include "platform/pseudo_terminal.h"
#include "platform/utf.h"
#include "res/strings.h"

namespace app {
namespace {

// A serial line has no end of its own: after standard input ends and everything has gone
// out, replies may still come until the line has been quiet this long.
constexpr int kLingerMs = 1000;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class ConsoleLinkWindow final : public links::LinkWindow {
  public:
    // Called on the receive thread: the chunk goes straight to standard output, every
    // byte as it came.
    void postReceived() override {
        std::string chunk;
        link->take(chunk);
        if (!outputFailed && !platform::writeStandardOutput(chunk.data(), chunk.size())) outputFailed = true;
        lastReceiveMs = nowMs();
    }
    void postSendFailed() override { sendFailed = true; }
    // How the link ended is what it tells: it no longer counts as open a moment before.
    void postLinkLost(links::LinkLoss how) override {
        (how == links::LinkLoss::Failed ? linkLost : deviceEnded) = true;
    }

    links::Link* link = nullptr;  // set before the link opens
    std::atomic<bool> sendFailed{false};
    std::atomic<bool> linkLost{false};
    std::atomic<bool> deviceEnded{false};   // it ended its side in order
    std::atomic<bool> outputFailed{false};  // bytes received could not be written out
    std::atomic<std::int64_t> lastReceiveMs{0};
};

int fail(int stringId) {
    platform::printLine(res::loadString(stringId), true);
    return 1;
}

// Copies standard input to the link until it ends; then everything queued goes out, the
// sending side ends, and the device's bytes are still copied until it ends its side (a
// serial line: until it has been quiet for a while). Standard input is not read while
// more than a megabyte waits to go out, so a slow device holds back the input, not memory.
// A device that goes away, a send that fails, or standard output that takes no more (a
// full disk, a pipe whose reader has gone) ends the bridge with a message and status 1;
// an orderly end of the device's side with status 0.
int copyUntilEnd(ConsoleLinkWindow& window, links::Link& link) {
    constexpr std::size_t kSendBacklogLimit = 1 << 20;
    bool inputEnded = false, sendingEnded = false, deviceEnds = false;
    std::int64_t quietSince = 0;
    for (;;) {
        if (window.outputFailed) return fail(res::IDS_OUTPUT_FAILED);
        if (window.linkLost) return fail(res::IDS_RECEIVE_FAILED);
        if (window.sendFailed) return fail(res::IDS_SEND_FAILED);
        if (window.deviceEnded) return 0;
        const std::size_t pending = link.sendPending();
        if (inputEnded) {
            if (pending == 0 && !sendingEnded) {
                sendingEnded = true;
                deviceEnds = link.endSending();
                quietSince = nowMs();
            }
            if (sendingEnded && !deviceEnds && nowMs() - std::max(quietSince, window.lastReceiveMs.load()) >= kLingerMs)
                return 0;
            platform::sleepMs(20);
            continue;
        }
        if (pending > kSendBacklogLimit) {
            platform::sleepMs(20);
            continue;
        }
        if (!platform::standardInputReady(100)) continue;
        char buf[65536];
        const long n = platform::readStandardInput(buf, sizeof buf);
        if (n <= 0)
            inputEnded = true;
        else if (!link.send(std::string(buf, static_cast<std::size_t>(n))).ok())
            return fail(res::IDS_SEND_FAILED);
    }
}

// Opens the link to `endpoint`, makes it `ready` (which returns 0, or the message of what
// it could not do), runs it between standard input and output, and closes it.
template <class Endpoint, class Ready>
int bridge(const Endpoint& endpoint, Ready ready) {
    ConsoleLinkWindow window;
    auto [link, opened] = links::openLink(endpoint, window, [&window](links::Link& made) { window.link = &made; });
    if (!opened.ok()) {
        platform::printLine(platform::utf16ToUtf8(linkMessageText(opened)), true);
        return 1;
    }
    if (const int notReady = ready(*link); notReady != 0) {
        link->close();
        return fail(notReady);
    }
    const int status = copyUntilEnd(window, *link);
    link->close();
    return status;
}

// The link of a bridge: what it receives goes to the bridge on its receive thread, and the
// hand-off is only emptied.
class BridgedLinkWindow final : public links::LinkWindow {
  public:
    void postReceived() override {
        std::string chunk;
        while (link->take(chunk)) chunk.clear();
    }
    void postSendFailed() override { lost = true; }
    void postLinkLost(links::LinkLoss) override { lost = true; }

    links::Link* link = nullptr;
    std::atomic<bool> lost{false};
};

std::string deviceName(const links::Endpoint& endpoint) {
    if (const auto* tcp = std::get_if<links::TcpAddress>(&endpoint)) return platform::utf16ToUtf8(tcp->address);
    if (const auto* net = std::get_if<links::NetworkAddress>(&endpoint))  // as a window names it
        return (net->host.find(':') != std::string::npos ? "[" + net->host + "]" : net->host) + ":" +
               std::to_string(net->port);
    return std::get<links::SerialPortLine>(endpoint).port;
}

}  // namespace

int serveHeadless(const links::Endpoint& endpoint, const Serving& serving, const platform::ModemOutputs& outputs) {
    platform::catchStopRequests();
    const bool serial = std::holds_alternative<links::SerialPortLine>(endpoint);
    const auto* network = std::get_if<links::NetworkAddress>(&endpoint);
    const bool hasLine = serial || (network && network->telnet == links::Telnet::ComPort);
    BridgedLinkWindow window;
    const auto made = [&window](links::Link& link) { window.link = &link; };
    auto [link, opened] = links::openLink(endpoint, window, made);
    if (!opened.ok()) {
        platform::printLine(platform::utf16ToUtf8(linkMessageText(opened)), true);
        return 1;
    }
    // The line of a serial port, or of a remote one over RFC 2217.
    const auto lineOf = [&] { return link->line(); };
    if (hasLine && !lineOf()->setOutputs(outputs)) return fail(res::IDS_MODEM_LINE_FAILED);

    auto bridge = std::make_shared<links::Bridge>(nullptr);
    links::Bridge::Options options;
    options.kind = static_cast<links::Bridge::Kind>(serving.kind);
    options.folder = platform::pseudoTerminalFolder();
    options.name = platform::pseudoTerminalName(platform::utf8ToUtf16(deviceName(endpoint)));
    options.listen = serving.listen;
    options.port = serving.port;
    platform::SerialSettings asked =
        hasLine ? lineOf()->lineHeld().value_or(platform::SerialSettings{}) : platform::SerialSettings{};
    options.line = asked;
    if (const int error = bridge->start(options); error != 0) {
        platform::printLine(platform::utf16ToUtf8(withReason(res::IDS_SHARE_FAILED, reasonLine(error))), true);
        return 1;
    }
    link->setTap(bridge);
    bridge->attach(link.get());
    platform::printLine(bridge->name());

    bool adapterSaid = false;
    std::int64_t lostAt = -1, modemAt = 0;
    std::vector<links::Bridge::Task> tasks;
    while (!platform::stopAsked()) {
        platform::sleepMs(10);
        const std::int64_t now = nowMs();
        if (lostAt < 0 && (window.lost || !link->isOpen())) {
            platform::printLine(res::loadString(res::IDS_MARK_LOST), true);
            bridge->attach(nullptr);
            lostAt = now;
        }
        if (lostAt >= 0) {
            // Opened again, as a window reconnects by itself, until the device is back.
            if (now - lostAt < (serial ? 1000 : 2000)) continue;  // as a window retries
            bridge->attach(nullptr);
            link->setTap(nullptr);
            link->close();
            window.lost = false;
            auto again = links::openLink(endpoint, window, made);
            link = std::move(again.link);
            if (!again.result.ok() || (hasLine && !lineOf()->setOutputs(outputs))) {
                lostAt = now;
                continue;
            }
            lostAt = -1;
            link->setTap(bridge);
            bridge->attach(link.get());
            platform::printLine(res::loadString(res::IDS_MARK_RECONNECTED), true);
        }
        if (hasLine && now - modemAt >= 100 && bridge->connected()) {
            modemAt = now;
            bridge->modemLines(lineOf()->modemLines().value_or(0));
        }
        tasks.clear();
        bridge->take(tasks);
        using T = links::Bridge::Task;
        for (const T& t : tasks) {
            switch (t.kind) {
                case T::Sent:
                    break;
                case T::Line:
                    if (hasLine) {
                        if (!lineOf()->configure(t.line))
                            platform::printLine(
                                res::loadFilled(res::IDS_SHARE_LINE_REFUSED, platform::lineText(t.line)), true);
                        // A remote port answers later: the line asked stands for it meanwhile.
                        bridge->lineHeld(serial ? lineOf()->lineHeld().value_or(t.line) : t.line);
                    } else {
                        if (platform::isValid(t.line)) asked = t.line;
                        if (!adapterSaid)
                            platform::printLine(
                                res::loadFilled(res::IDS_SHARE_LINE_ON_ADAPTER, platform::lineText(t.line)), true);
                        adapterSaid = true;
                        bridge->lineHeld(asked);
                    }
                    break;
                case T::Dtr:
                case T::Rts:
                    if (hasLine) lineOf()->setModemLine(t.kind == T::Dtr ? platform::kDtr : platform::kRts, t.on);
                    break;
                case T::Break:
                    if (hasLine) lineOf()->setBreak(t.on);
                    break;
                case T::PurgeToDevice:
                    link->cancelSending();
                    break;
                case T::Note:
                    platform::printLine(res::loadFilled(t.note, t.detail), true);
                    break;
            }
        }
    }
    bridge->close();
    link->setTap(nullptr);
    link->close();
    return 0;
}

int runHeadlessTcp(const std::string& address) {
    return bridge(links::TcpAddress{platform::utf8ToUtf16(address)}, [](links::TcpLink&) { return 0; });
}

int runHeadlessNetwork(const links::NetworkAddress& address) {
    return bridge(address, [](links::TcpLink&) { return 0; });
}

int runHeadlessSerial(const std::string& portName, const platform::SerialSettings& settings,
                      const platform::ModemOutputs& outputs) {
    return bridge(links::SerialPortLine{portName, platform::kSerialPortDirectory, settings},
                  [&](links::SerialLink& link) { return link.setOutputs(outputs) ? 0 : res::IDS_MODEM_LINE_FAILED; });
}

}  // namespace app
