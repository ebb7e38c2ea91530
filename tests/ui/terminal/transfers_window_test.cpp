// Files by protocol through the window: a ZMODEM sender the device starts is offered and
// received into the chosen folder, with the device's text before and after it in the
// history and a row for the transfer in place of its bytes; a file sent by XMODEM-1K
// arrives whole; 中止 sends the protocol's cancel and ends the transfer. On Linux the
// device's side is lrzsz (sz, rx, rz on the pseudo-terminal's far side); under Wine, where
// lrzsz cannot reach the far port, the machines of transfer/ play it (the console
// program meets lrzsz under Wine in tests/windows/cli_against_devices.sh).
#include "terminal_fixture.h"

#include <atomic>
#include <thread>

#include "transfer/zmodem.h"
#include "ui/terminal/transfers.h"
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace terminal_tests {
namespace {

using namespace std::string_literals;

class TerminalTransfers : public TerminalWindow {
  protected:
    // What the window said to the device and no one read goes, so that the next test's
    // device starts empty (under Wine every test shares one serial pair).
    void TearDown() override {
        device.readFor(300);
        TerminalWindow::TearDown();
    }
    TempDir folder{"vxnl48-transfers"};
    std::u16string chosen = folder.path.u16string();
    std::u16string toSend;
    ScopedHook<decltype(ui::Transfers::chooseWhereToReceive)> whereHook{ui::Transfers::chooseWhereToReceive,
                                                                        [this](CDialog&, bool) { return chosen; }};
    ScopedHook<decltype(ui::Transfers::takeOffer)> offerHook{ui::Transfers::takeOffer, [](CDialog&) { return true; }};
    ScopedHook<decltype(ui::Transfers::chooseFileToSend)> sendHook{ui::Transfers::chooseFileToSend,
                                                                   [this](CDialog&) { return toSend; }};
};

// The device's side of a transfer until it ends: `program` (lrzsz) on the device's side
// of the line where it can run, else `side` on a thread of its own, fed from that side.
// (lrzsz sets the line of the terminal it runs on, here our port's: with XMODEM, whose
// data is not escaped, its flow control would take XON and XOFF in the data for its own;
// so XMODEM meets the machines here and lrzsz in tests/transfer/ and tests/net/.)
class DeviceSide {
  public:
    DeviceSide(PtyDevice& device, const std::vector<std::string>& program, const std::string& folder,
               std::unique_ptr<transfer::Side> side)
        : device_(device), side_(std::move(side)) {
#ifndef _WIN32
        if (!program.empty()) {
            pid_ = ::fork();
            if (pid_ == 0) {
                ::dup2(device.master(), 0);
                ::dup2(device.master(), 1);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 2);
                if (::chdir(folder.c_str()) != 0) ::_exit(126);
                std::vector<char*> args;
                for (const std::string& a : program) args.push_back(const_cast<char*>(a.c_str()));
                args.push_back(nullptr);
                ::execvp(args[0], args.data());
                ::_exit(127);
            }
            return;
        }
#endif
        (void)program, (void)folder;
        thread_ = std::thread([this] {
            std::string out;
            side_->start(now(), out);
            while (!side_->status().over() && !stop_) {
                device_.write(out);
                out.clear();
                const std::string in = device_.readSome(65536, 10);
                if (!in.empty()) side_->received(in, now(), out);
                side_->tick(now(), out);
                side_->more(4096, out);
            }
            device_.write(out);
            over_ = true;
        });
    }
    // Whether it has ended by itself.
    bool ended() {
#ifndef _WIN32
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
            return pid_ <= 0;
        }
#endif
        return over_;
    }
    ~DeviceSide() {
#ifndef _WIN32
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
#endif
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    static std::int64_t now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    PtyDevice& device_;
    std::unique_ptr<transfer::Side> side_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, over_{false};
#ifndef _WIN32
    pid_t pid_ = -1;
#endif
};

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rnd(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rnd());
    return s;
}

TEST_F(TerminalTransfers, AZmodemSenderTheDeviceStartsIsOfferedAndReceivedIntoTheFolder) {
    TempDir farSide("vxnl48-far");
    const std::string data = randomBytes(200000, 1);  // every byte value, zero bytes among them
    writeFile(farSide.path / "名前 と 空白.bin", data);
    std::unique_ptr<DeviceSide> sender;
    std::u16string shown;
    bool whileRunning = false;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        device.write("login: ok\r\n$ sz file\r\n");
        runSteps(
            {{[&] { return received(t).find(u"$ sz file") != std::u16string::npos; },
              [&] {
                  sender = std::make_unique<DeviceSide>(
                      device, std::vector<std::string>{"sz", "-q", "名前 と 空白.bin"}, farSide.path.string(),
                      transfer::makeSender(transfer::Protocol::Zmodem, {{"名前 と 空白.bin", data, 0}}));
              }},
             {[&] { return terminal(t).transferring(); },
              [&] { whileRunning = t.IsItemVisible(res::IDC_TRANSFER_TEXT); }},
             {[&] { return !terminal(t).transferring() && sender->ended(); }, [&] { device.write("$ after\r\n"); }},
             {[&] { return received(t).find(u"$ after") != std::u16string::npos; },
              [&] {
                  shown = received(t);
                  click(t, res::IDC_DISCONNECT);
              }}});
    });
    EXPECT_TRUE(whileRunning) << "the strip shows while the file comes";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"名前 と 空白.bin"});
    EXPECT_TRUE(TempFile::readPath(folder.path / std::filesystem::path(u"名前 と 空白.bin")) == data);
    const std::string text = platform::utf16ToUtf8(shown);
    EXPECT_NE(text.find("login: ok"), std::string::npos) << text;
    EXPECT_NE(text.find("名前 と 空白.bin (200000 B) を受信しました"), std::string::npos) << text;
    EXPECT_NE(text.find("$ after"), std::string::npos) << text;
    EXPECT_EQ(text.find("B00"), std::string::npos) << "the protocol's bytes stay out of the history: " << text;
}

TEST_F(TerminalTransfers, AFileSentByXmodem1kArrivesWholeAndZmodemIsCancelledBy中止) {
    TempDir farSide("vxnl48-far");
#ifdef _WIN32
    // Under Wine each block's answer crosses the relay of the serial pair: about a second.
    const std::string data = randomBytes(6000, 2) + "end";
#else
    const std::string data = randomBytes(50000, 2) + "end";
#endif
    TempFile file("vxnl48-xmodem");
    file.write(data);
    toSend = file.path();
    struct Sink final : transfer::Sink {  // the device's
        std::string got;
        bool begin(const std::string&, std::uint64_t) override { return true; }
        bool write(const char* d, std::size_t n) override { return got.append(d, n), true; }
        bool end() override { return true; }
        void abandon() override {}
    } sink;
    std::unique_ptr<DeviceSide> receiver;
    std::u16string shown;
    bool cancelled = false, stripGone = false;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        receiver = std::make_unique<DeviceSide>(device, std::vector<std::string>{}, farSide.path.string(),
                                                transfer::makeReceiver(transfer::Protocol::Xmodem1k, sink));
        t.command(terminalDialog::ID_SEND_BY_FIRST + static_cast<int>(transfer::Protocol::Xmodem1k));
        EXPECT_TRUE(terminal(t).transferring());
        runSteps({{[&] { return !terminal(t).transferring() && receiver->ended(); },
                   [&] {
                       TempFile big("vxnl48-zmodem");
                       big.write(randomBytes(8 << 20, 3));
                       toSend = big.path();
                       receiver = std::make_unique<DeviceSide>(
                           device, std::vector<std::string>{"rz", "-q"}, farSide.path.string(),
                           transfer::makeReceiver(transfer::Protocol::Zmodem, sink));
                       t.command(terminalDialog::ID_SEND_BY_FIRST + static_cast<int>(transfer::Protocol::Zmodem));
                   }},
                  // Under way: the strip says bytes are done.
                  {[&] {
                       return terminal(t).transferring() &&
                              t.GetItemText(res::IDC_TRANSFER_TEXT).rfind(u"0 / ", 0) == std::u16string::npos;
                   },
                   [&] {
                       // A picture of the strip to look at, where VX_PICTURES asks for one.
                       if (const char* pictures = std::getenv("VX_PICTURES"))
                           framework::testing::savePicture(t, std::string(pictures) + "/terminal-transfer");
                       click(t, res::IDC_TRANSFER_CANCEL);
                   }},
                  {[&] { return !terminal(t).transferring() && receiver->ended(); },
                   [&] {
                       cancelled = true;
                       stripGone = !t.IsItemVisible(res::IDC_TRANSFER_TEXT);
                       shown = received(t);
                       click(t, res::IDC_DISCONNECT);
                   }}});
    });
    std::string got = sink.got;
    got.resize(std::min(got.size(), data.size()));  // XMODEM pads its last block
    EXPECT_TRUE(got == data);
    EXPECT_TRUE(cancelled) << "rz ends after our cancel";
    EXPECT_TRUE(stripGone);
    const std::string text = platform::utf16ToUtf8(shown);
    EXPECT_NE(text.find("XMODEM-1K "), std::string::npos) << text;
    EXPECT_NE(text.find("を送信しました (" + std::to_string(data.size()) + " B)"), std::string::npos) << text;
    EXPECT_NE(text.find("ZMODEM"), std::string::npos) << text;
    EXPECT_NE(text.find("転送を中止しました"), std::string::npos) << text;
    // The protocol's answers stay out of the history, those that came last included.
    EXPECT_EQ(text.find_first_of("\x06\x15\x18"), std::string::npos) << text;
}

// While a transfer holds the link's bytes the link is not served to another program (the
// two would take the same bytes); Escape is the strip's 中止, and the window goes on.
TEST_F(TerminalTransfers, ATransferAndSharingTheLinkExcludeEachOther) {
    bool runningAfterEscape = true;
    runTerminal(res::IDC_CONNECT_SERIAL, [&](CDialog& t) {
        t.command(terminalDialog::ID_RECEIVE_BY_FIRST + static_cast<int>(transfer::Protocol::Zmodem));
        EXPECT_TRUE(terminal(t).transferring());
        t.command(terminalDialog::ID_SHARE_ON_NETWORK);
        EXPECT_FALSE(terminal(t).sharing().running());
        pressKey(t, res::IDC_RECEIVE_BOX, Key::Escape);
        runSteps({{[&] { return !terminal(t).transferring(); },
                   [&] {
                       runningAfterEscape = false;
                       EXPECT_TRUE(t.IsWindowVisible()) << "Escape ended the transfer, not the window";
                       click(t, res::IDC_DISCONNECT);
                   }}});
    });
    EXPECT_FALSE(runningAfterEscape);
    EXPECT_NE(std::find(messages.begin(), messages.end(), res::IDS_TRANSFER_BUSY), messages.end());
    EXPECT_TRUE(folder.names().empty()) << "nothing received, nothing written";
}

}  // namespace
}  // namespace terminal_tests
