// A window's link served to other programs: a pseudo-terminal they open as a serial port,
// or a TCP port that speaks raw bytes or RFC 2217, with one client at a time.
//
// The bridge runs a thread of its own that waits on the program's side. What the program
// sends goes to the link the owner attached, by the bridge itself or, with ownerSends, by
// the owner in its turn (and to the owner for the history either way); what the link
// receives reaches the bridge on the link's receive thread (LinkTap) and goes to the
// program. Neither side is read while the other holds too much: the link's sending while
// more than kBacklog waits in it, and the device's receiving (a link with flow control)
// while more than kBacklog waits for the program. A serial link has no flow control, so
// what does not fit then is dropped and said once. While no program holds the
// pseudo-terminal open, or no client is connected, what the device sends goes to the
// history only.
//
// Whatever the program asks of the line (a pseudo-terminal's termios, RFC 2217's
// settings, modem lines and break) becomes a task for the owner, who carries it out on
// its own thread and answers with lineHeld(); the owner also tells the modem lines
// (modemLines) while a client is connected. Closing ends the thread at once, whatever
// the program does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port_server.h"
#include "link/link.h"
#include "platform/pseudo_terminal.h"
#include "platform/serial_settings.h"
#include "platform/stream_wait.h"

namespace links {

class Bridge final : public LinkTap {
  public:
    enum class Kind { PseudoTerminal, Raw, ComPort };
    struct Options {
        Kind kind = Kind::PseudoTerminal;
        // PseudoTerminal: the folder of its link (none: only the device's own name) and the name.
        std::string folder{}, name{};
        // Raw, ComPort: where to listen (empty: 127.0.0.1) and the port (0: the system's choice).
        std::string listen{};
        std::uint16_t port = 0;
        platform::SerialSettings line{};  // the line the link has now
        // The owner sends what the program sends (Task::Sent), so that it goes out, and into
        // the history, in its place among what the window does; else the bridge sends it.
        bool ownerSends = false;
    };
    // What the owner is asked to do, in the order the program asked.
    struct Task {
        enum Kind {
            Sent,           // `bytes` for the device (sent by the owner, or gone already): for the history
            Line,           // set the line to `line`, then answer with lineHeld()
            Dtr,            // `on`
            Rts,            // `on`
            Break,          // `on`
            PurgeToDevice,  // drop what waits to go to the device
            Note,           // say `note` (a string id) with `detail` filled in as {name}
        } kind;
        std::string bytes{};
        platform::SerialSettings line{};
        bool on = false;
        int note = 0;
        std::string detail{};
    };
    static constexpr std::size_t kBacklog = 4 << 20;

    // `notify` is called on the bridge's thread when tasks wait and none waited before.
    explicit Bridge(std::function<void()> notify);
    ~Bridge() override { close(); }
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Opens the pseudo-terminal or the listening port and starts the thread: 0, or the
    // system's code of why not.
    int start(const Options& options);
    void close();
    bool running() const { return thread_.joinable(); }
    Kind kind() const { return options_.kind; }
    // What other programs are given: the pseudo-terminal's name, or ADDRESS:PORT.
    std::string name() const { return name_; }
    bool connected() const { return connected_; }

    // The owner's side, on its thread. The link the program's bytes go to (none while the
    // device is away: the program is not read meanwhile).
    void attach(Link* link);
    void take(std::vector<Task>& into);
    // The owner has handed the link `bytes` of the program's (ownerSends).
    void sentByOwner(std::size_t bytes) { withOwner_ -= bytes; }
    void lineHeld(const platform::SerialSettings& held);
    void modemLines(unsigned lines);

    void received(const std::uint8_t* data, std::size_t size, bool mayWait, std::stop_token stop) override;

  private:
    void run(std::stop_token stop);
    void serveClient(const std::vector<platform::Waited>& ready);
    void servePseudoTerminal(bool hungUp);
    void fromProgram(const std::uint8_t* data, std::size_t size);
    bool maySend();
    // Writes what waits for the program while it takes it; false when the program is gone.
    bool flush();
    void peerGone();
    // No program from now on: what waited for it and its telnet go.
    void disconnect();
    void dropOutput();  // under mutex_
    void peerCame(const std::string& who);
    void task(Task t);
    void note(int id, const std::string& detail = {});
    void queueForProgram(std::string bytes);  // under mutex_

    std::function<void()> notify_;
    Options options_;
    std::string name_;
    platform::Waker waker_;
    platform::PseudoTerminal pty_;
    platform::SocketHandle listener_ = platform::kNoSocket, client_ = platform::kNoSocket;
    std::optional<platform::SerialSettings> ptyLine_;  // as last seen
    bool refusedSaid_ = false;                         // a second client, for this client
    std::string who_;                                  // the program connected: its address, or the name

    std::mutex attachMutex_;
    Link* link_ = nullptr;
    std::atomic<std::size_t> withOwner_{0};  // the program's bytes the owner has yet to send

    std::mutex mutex_;  // everything below
    std::condition_variable_any room_;
    std::deque<std::string> out_;  // for the program
    std::size_t outBytes_ = 0, outFront_ = 0;
    std::atomic<bool> connected_{false};
    bool suspended_ = false;  // the client asked for no data meanwhile
    bool droppedSaid_ = false;
    std::optional<ComPortServer> comPort_;
    std::vector<Task> tasks_;

    std::jthread thread_;
};

}  // namespace links
