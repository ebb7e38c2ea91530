#include "headless_link.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "link/serial_link.h"
#include "link/tcp_link.h"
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
    // Called on the receive thread: the chunk goes straight to standard output.
    void postReceived() override {
        std::string chunk;
        links::receiveHandoff().take(chunk);
        ::fwrite(chunk.data(), 1, chunk.size(), stdout);
        ::fflush(stdout);
        lastReceiveMs = nowMs();
    }
    void postSendFailed() override { sendFailed = true; }

    std::atomic<bool> sendFailed{false};
    std::atomic<std::int64_t> lastReceiveMs{0};
};

int fail(int stringId) {
    std::fprintf(stderr, "%s\n", res::loadString(stringId));
    return 1;
}

// Copies standard input to the link until it ends, then lets replies come until the link
// has been quiet for a while.
template <class Send, class Open>
int bridge(ConsoleLinkWindow& window, Send send, Open linkOpen) {
    std::int64_t inputEndedMs = -1;
    while (linkOpen() && !window.sendFailed) {
        if (inputEndedMs >= 0) {
            if (nowMs() - std::max<std::int64_t>(inputEndedMs, window.lastReceiveMs) >= kLingerMs)
                break;
            ::usleep(50000);
            continue;
        }
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0)
            inputEndedMs = nowMs();
        else if (!send(std::string(buf, static_cast<std::size_t>(n))))
            return fail(res::IDS_SEND_FAILED);
    }
    return window.sendFailed ? fail(res::IDS_SEND_FAILED) : 0;
}

}  // namespace

int runHeadlessTcp(const std::string& address) {
    if (links::openTcpLink(platform::utf8ToUtf16(address)) != links::kTcpConnected)
        return fail(res::IDS_CANNOT_START_CONNECTION);
    ConsoleLinkWindow window;
    links::ThreadMark receiver;
    receiver.start([&] { links::tcpReceiveLoop(window, receiver); });
    const int status = bridge(
        window, [](const std::string& b) { return links::sendTcpBytes(b.data(), b.size()) == 0; },
        [] { return links::tcpLinkOpen(); });
    receiver.clear();
    links::shutdownTcpLink();
    links::receiveHandoff().wakeWriters();
    receiver.join();
    links::closeTcpLink();
    return status;
}

int runHeadlessSerial(const std::string& portName) {
    const links::SerialOpen opened = links::openSerialLink(portName);
    if (opened != links::SerialOpen::Ok) return fail(serialOpenMessage(opened));
    ConsoleLinkWindow window;
    links::ThreadMark reader;
    reader.start([&] { links::serialReadLoop(window, reader); });
    const int status = bridge(
        window, [&](const std::string& b) { return links::sendSerialBytes(window, b); },
        [] { return links::serialLinkOpen(); });
    links::closeSerialLink(reader);
    return status;
}

}  // namespace app
