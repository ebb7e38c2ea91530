#include "headless_link.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "link/open_link.h"
#include "platform/console.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "link/link_messages.h"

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

}  // namespace

int runHeadlessTcp(const std::string& address) {
    return bridge(links::TcpAddress{platform::utf8ToUtf16(address)}, [](links::TcpLink&) { return 0; });
}

int runHeadlessSerial(const std::string& portName, const platform::SerialSettings& settings,
                      const platform::ModemOutputs& outputs) {
    return bridge(links::SerialPortLine{portName, platform::kSerialPortDirectory, settings},
                  [&](links::SerialLink& link) { return link.setOutputs(outputs) ? 0 : res::IDS_MODEM_LINE_FAILED; });
}

}  // namespace app
