#include "headless_link.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "link/link.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "platform/console.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/link_messages.h"

namespace app {
namespace {

constexpr int kLingerMs = 1000;  // after standard input ends, how long replies may still come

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
        links::receiveHandoff().take(chunk);
        platform::writeStandardOutput(chunk.data(), chunk.size());
        lastReceiveMs = nowMs();
    }
    void postSendFailed() override { sendFailed = true; }

    std::atomic<bool> sendFailed{false};
    std::atomic<std::int64_t> lastReceiveMs{0};
};

int fail(int stringId) {
    platform::printLine(res::loadString(stringId), true);
    return 1;
}

// Copies standard input to the link until it ends, then lets replies come until all of it
// has gone out and the link has been quiet for a while. Standard input is not read while
// more than a megabyte waits to go out, so a slow device holds back the input, not memory.
int copyUntilQuiet(ConsoleLinkWindow& window, const links::LinkOps& link) {
    constexpr std::size_t kSendBacklogLimit = 1 << 20;
    std::int64_t inputEndedMs = -1;
    std::int64_t lastSendingMs = 0;
    while (link.isOpen() && !window.sendFailed) {
        const std::size_t pending = link.sendPending();
        if (pending > 0) lastSendingMs = nowMs();
        if (inputEndedMs >= 0) {
            const std::int64_t quietSince =
                std::max({inputEndedMs, lastSendingMs, window.lastReceiveMs.load()});
            if (nowMs() - quietSince >= kLingerMs) break;
        }
        if (inputEndedMs >= 0 || pending > kSendBacklogLimit) {
            platform::sleepMs(20);
            continue;
        }
        if (!platform::standardInputReady(100)) continue;
        char buf[65536];
        const long n = platform::readStandardInput(buf, sizeof buf);
        if (n <= 0)
            inputEndedMs = nowMs();
        else if (!link.send(window, std::string(buf, static_cast<std::size_t>(n))))
            return fail(res::IDS_SEND_FAILED);
    }
    return window.sendFailed ? fail(res::IDS_SEND_FAILED) : 0;
}

// Runs an open link between standard input and output, and closes it.
int bridge(const links::LinkOps& link) {
    ConsoleLinkWindow window;
    links::ThreadMark receiver;
    receiver.start([&] { link.receiveLoop(window, receiver); });
    const int status = copyUntilQuiet(window, link);
    link.close(receiver);
    return status;
}

}  // namespace

int runHeadlessTcp(const std::string& address) {
    if (links::openTcpLink(platform::utf8ToUtf16(address)) != links::kTcpConnected)
        return fail(res::IDS_CANNOT_START_CONNECTION);
    return bridge(links::tcpLink);
}

int runHeadlessSerial(const std::string& portName) {
    const links::SerialOpen opened = links::openSerialLink(portName);
    if (opened != links::SerialOpen::Ok) return fail(serialOpenMessage(opened));
    return bridge(links::serialLink);
}

}  // namespace app
