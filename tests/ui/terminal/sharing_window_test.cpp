// The link served to other programs from the window: the menu's commands, what the
// program sends in the history, the line a client sets on a serial window's port, a
// second client refused, and the end of the bridge with the window's. (The bridges
// themselves, against pyserial and socat: tests/net/bridges.sh.)
#include "terminal_fixture.h"

#include <atomic>
#include <thread>

#include "link/bridge.h"
#include "platform/stream_wait.h"
#include "platform/tcp_socket.h"
#include "ui/terminal/sharing.h"
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#endif

namespace terminal_tests {
namespace {

#ifndef _WIN32
// A runtime folder of this test's own (XDG_RUNTIME_DIR), removed with it.
class TerminalSharing : public TerminalWindow {
  protected:
    TerminalSharing() {
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~TerminalSharing() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(runtime);
    }
    const std::string runtime = ::testing::TempDir() + "vxnl48-sharing-" + std::to_string(::getpid());
};
#else
class TerminalSharing : public TerminalWindow {};
#endif

using namespace std::string_literals;
using namespace std::chrono_literals;

// A client of the server at `name` (127.0.0.1:PORT): sends `bytes`, and reads for `ms`.
struct Client {
    explicit Client(const std::string& name) {
        const auto port = static_cast<std::uint16_t>(std::stoi(name.substr(name.rfind(':') + 1)));
        connected = platform::tcpConnect({127, 0, 0, 1}, port, 3000, socket) == platform::kTcpConnected;
    }
    ~Client() { platform::tcpClose(socket); }
    std::string exchange(const std::string& bytes, int ms) {
        if (!bytes.empty()) platform::tcpSendAll(socket, bytes.data(), bytes.size());
        std::string got;
        platform::Waker waker;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            std::vector<platform::Waited> items{{socket, platform::kReadable}};
            platform::waitAny(items, waker, 20);
            if (!(items[0].got & (platform::kReadable | platform::kHungUp))) continue;
            std::uint8_t buf[4096];
            const long n = platform::tcpReceive(socket, buf, sizeof buf);
            if (n <= 0) {
                ended = true;
                break;
            }
            got.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
        }
        return got;
    }
    platform::SocketHandle socket = platform::kNoSocket;
    bool connected = false, ended = false;
};

}  // namespace

#ifndef _WIN32
// ポートとして公開 on a TCP window: a program opens the pseudo-terminal by its name, twice;
// what it writes goes to the device and shows as sent, the device's answer comes back.
TEST_F(TerminalSharing, APseudoTerminalCarriesAProgramsBytesBothWaysAcrossReopens) {
    EchoPeer peer;
    peer.start();
    std::string name, titleWhileShared, titleAfter;
    std::atomic<int> round{0};
    std::vector<std::string> back(2);
    std::thread program;
    bool linkGoneAfterEnd = false;
    std::string shown;
    runTerminal(res::IDC_CONNECT_TCP, [&](CDialog& t) {
        t.command(terminalDialog::ID_LOCAL_ECHO);
        t.command(terminalDialog::ID_VIEW_TIMES);
        t.command(terminalDialog::ID_SHARE_AS_PORT);
        name = terminal(t).sharing().name();
        titleWhileShared = platform::utf16ToUtf8(t.GetWindowText());
        program = std::thread([&] {
            for (int i = 0; i < 2; ++i) {
                const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY);
                if (fd < 0) break;
                const std::string line = "ping " + std::to_string(i) + "\r\n";
                [[maybe_unused]] auto n = ::write(fd, line.data(), line.size());
                char buf[256];
                pollfd p{fd, POLLIN, 0};
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                while (back[i].size() < line.size() && std::chrono::steady_clock::now() < end)
                    if (::poll(&p, 1, 50) > 0)
                        if (const ssize_t got = ::read(fd, buf, sizeof buf); got > 0) back[i].append(buf, got);
                ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the bridge sees it gone
                round = i + 1;
            }
            round = 3;
        });
        runSteps({{[&] { return round == 3; },
                   [&] {
                       shown = platform::utf16ToUtf8(received(t));
                       t.command(terminalDialog::ID_SHARE_END);
                       titleAfter = platform::utf16ToUtf8(t.GetWindowText());
                       linkGoneAfterEnd = !std::filesystem::exists(std::filesystem::symlink_status(name));
                   }},
                  {[] { return true; }, [&t] { click(t, res::IDC_DISCONNECT); }}});
    });
    if (program.joinable()) program.join();
    peer.finish();
    EXPECT_EQ(name, runtime + "/vxnl48/ttyVX-127.0.0.1");
    EXPECT_NE(titleWhileShared.find(" - 公開中 " + name), std::string::npos) << titleWhileShared;
    EXPECT_EQ(titleAfter.find("公開中"), std::string::npos) << titleAfter;
    EXPECT_EQ(back[0], "ping 0\r\n");
    EXPECT_EQ(back[1], "ping 1\r\n");
    EXPECT_EQ(peer.received, "ping 0\r\nping 1\r\n");
    // What the program sent shows before the device's answer to it.
    const std::size_t sent = shown.find("送信> ping 0"), answer = shown.find("] ping 0");
    EXPECT_TRUE(sent != std::string::npos && answer != std::string::npos && sent < answer) << shown;
    EXPECT_TRUE(linkGoneAfterEnd);
}

// On a serial window, the line a program sets on the pseudo-terminal goes to the port and
// shows as the window's line, change after change. (A line the port refuses: RFC 2217's
// 7 data bits in tests/net/bridges.sh; a pseudo-terminal on both sides holds the same.)
TEST_F(TerminalSharing, ALineSetOnThePseudoTerminalReachesTheSerialPort) {
    std::optional<platform::SerialSettings> at9600, atTwoStops;
    int fd = -1;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_SHARE_AS_PORT);
        fd = ::open(terminal(t).sharing().name().c_str(), O_RDWR | O_NOCTTY);
        termios line{};
        ::tcgetattr(fd, &line);
        ::cfsetspeed(&line, B9600);
        ::tcsetattr(fd, TCSANOW, &line);
        const auto asked = std::chrono::steady_clock::now();
        runSteps({{[&t, asked] {
                       const auto held = terminal(t).lineHeld();
                       return (held && held->baud == 9600) || std::chrono::steady_clock::now() - asked > 1s;
                   },
                   [&] {
                       at9600 = terminal(t).lineHeld();
                       termios next{};
                       ::tcgetattr(fd, &next);
                       ::cfsetspeed(&next, B19200);
                       next.c_cflag |= CSTOPB;
                       ::tcsetattr(fd, TCSANOW, &next);
                   }},
                  {[&t] {
                       const auto held = terminal(t).lineHeld();
                       return held && held->baud == 19200;
                   },
                   [&] {
                       atTwoStops = terminal(t).lineHeld();
                       ::close(fd);
                       click(t, res::IDC_DISCONNECT);
                   }}});
    });
    ASSERT_TRUE(at9600);
    EXPECT_EQ(at9600->baud, 9600u) << "within a second";
    ASSERT_TRUE(atTwoStops);
    EXPECT_EQ(atTwoStops->stopBits, platform::StopBits::Two);
    EXPECT_EQ(line.baud, 19200u);
}
#endif

// ネットワークに公開… on a serial window, RFC 2217: the line a client sets reaches the port
// and is answered with the line the port holds; what it sends reaches the device; a second
// client is refused with a message, and the window says so.
TEST_F(TerminalSharing, AComPortClientSetsTheSerialLineAndASecondIsRefused) {
    ScopedHook<std::function<std::optional<ui::Sharing::NetworkChoice>(CDialog&)>> choose{
        ui::Sharing::chooseNetwork, [](CDialog&) {
            return ui::Sharing::NetworkChoice{0, "127.0.0.1", true};
        }};
    std::string name, answer, refusal, shown;
    std::optional<platform::SerialSettings> held;
    bool secondEnded = false;
    std::atomic<bool> clientsDone{false};
    std::thread clients;
    std::string atDevice;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_LOCAL_ECHO);
        t.command(terminalDialog::ID_VIEW_TIMES);  // what was sent on rows of its own
        t.command(terminalDialog::ID_SHARE_ON_NETWORK);
        name = terminal(t).sharing().name();
        clients = std::thread([&] {
            Client first(name);
            first.exchange({}, 200);  // the greeting
            // WILL COM-PORT-OPTION, SET-BAUDRATE 9600, then data.
            answer = first.exchange("\xff\xfb\x2c\xff\xfa\x2c\x01\x00\x00\x25\x80\xff\xf0"s, 1000);
            first.exchange("AT\r", 100);
            Client second(name);
            refusal = second.exchange({}, 1000);
            secondEnded = second.ended;
            clientsDone = true;
        });
        runSteps({{[&] { return clientsDone.load(); },
                   [&] {
                       held = terminal(t).lineHeld();
                       atDevice = device.readFor(200);
                   }},
                  {[&] { return received(t).find(u"断りました") != std::u16string::npos; },
                   [&] {
                       shown = platform::utf16ToUtf8(received(t));
                       click(t, res::IDC_DISCONNECT);
                   }}});
    });
    if (clients.joinable()) clients.join();
    EXPECT_EQ(name.rfind("127.0.0.1:", 0), 0u) << name;
    // The answer to SET-BAUDRATE: 101 with the speed the port holds.
    EXPECT_NE(answer.find("\xff\xfa\x2c\x65\x00\x00\x25\x80\xff\xf0"s), std::string::npos);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->baud, 9600u);
    EXPECT_EQ(atDevice, "AT\r");
    EXPECT_NE(refusal.find("断りました"), std::string::npos) << refusal;
    EXPECT_TRUE(secondEnded);
    EXPECT_NE(shown.find("送信> AT"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--- " + name + " で公開しています ---"), std::string::npos) << shown;
    EXPECT_NE(shown.find("が接続しました ---"), std::string::npos) << shown;
}

}  // namespace terminal_tests
