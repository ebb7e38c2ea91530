// The terminal's connection: its link to the device, what the link's threads tell the
// window, and what happens when the device goes away.
//
// The link is chosen once, from the target, and the connection never asks its kind again:
// a TCP device is opened again with a new link on a thread of its own (a connect can take
// seconds), a serial port by opening the same link's port again at once. A serial
// connection also holds the port's line, which can change while the port is open.
//
// The device going away, step by step: the link's receive thread has put every byte it
// received in the hand-off, then tells the relay `postLinkLost`; the relay posts
// WM_TERM_LINK_LOST to the window; the window calls linkLost(), which takes what still
// waits (those bytes come before the moment), goes to State::Lost and tells the window
// (Events::linkLost: the mark in the history, the title). With reconnection on, a timer
// (kReconnectTimer) calls reconnect(ByItself) after the target's pause; reconnect(ByUser)
// is the menu's 再接続. A reconnection ends in reconnected(): back to Open (and
// Events::reconnected), or to Lost again, with a message only when the user asked.
//
// The connection owns the link, the relay and the reconnection's state. It never touches
// the receive box, the files or the title: it tells the window through Events.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/cdialog.h"
#include "link/link.h"
#include "platform/serial_port.h"
#include "platform/serial_settings.h"
#include "ui/terminal/link_target.h"

namespace links {
class Bridge;
class SerialLink;
}  // namespace links

namespace ui {

class Connection {
  public:
    enum class State {
        Closed,        // not yet opened, or closed for good
        Connecting,    // the first open runs on a thread of its own (TCP)
        Open,          // the link is open
        Lost,          // the device went away; the link waits to be reconnected
        Reconnecting,  // a reconnection runs
    };
    enum class Cause { ByUser, ByItself };

    // What the connection tells the window, on the window's thread.
    class Events {
      public:
        virtual ~Events() = default;
        // A chunk the link received, with its arrival time (ms since 1970 UTC).
        virtual void received(std::string_view chunk, std::int64_t arrived) = 0;
        virtual void linkLost() = 0;
        virtual void reconnected() = 0;
        // The first open, when it ran on a thread of its own, has ended (ok or why not).
        virtual void opened(const links::LinkResult& result) = 0;
    };

    // The longest the window spends taking arrivals in one go; the rest waits for the next
    // turn of the event loop, so that the window keeps answering under a flood.
    static inline std::chrono::microseconds longestTake{4000};
    // While a stream arrives (a take within kStreamGap of the one before took something),
    // the next take waits for kTakeTimer instead of a message from the link: the window's
    // queue then empties between takes, and drawing and timers come (under Windows they
    // come only when no message waits).
    static constexpr std::chrono::milliseconds kStreamGap{50};
    static constexpr int kStreamTakeMs = 1;
    // The bytes of chunks taken from the link under one lock, at most (a few of its reads).
    static constexpr std::size_t kTakeBytes = 64 * 1024;
    // How long the thread that opened a new TCP link waits before handing it over (tests
    // play a busy PC with it).
    static inline std::chrono::milliseconds handOverDelay{0};

    Connection(framework::CDialog& window, Events& events);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the link to `target`, at the window's start; the result says why not. A TCP
    // device is connected on a thread of its own (a connect that is not answered takes
    // seconds): then the result is none, the state Connecting, and Events::opened tells
    // the end (close() drops it).
    std::optional<links::LinkResult> open(const LinkTarget& target);
    // Closes the link for good, with every thread it started; a link still opening finds
    // no window and goes with its thread. Safe to call again.
    void close();

    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }
    // Lost, or reconnecting: the device is away.
    bool lost() const { return state_ == State::Lost || state_ == State::Reconnecting; }
    // The link, once opened (ended or not); null before.
    links::Link* link() const { return link_.get(); }

    // WM_TERM_RECEIVED and kTakeTimer: hands the window what the link received, for at
    // most longestTake.
    void takeArrivals();
    // WM_TERM_LINK_LOST.
    void linkLost();
    // The menu's 再接続, the reconnect timer, and reconnection turned on while lost.
    void reconnect(Cause cause);
    // WM_TERM_RECONNECTED: a new link was opened on its thread (or not), the first or again.
    void reconnectedOnThread();
    // Whether the connection reconnects by itself when the device goes away.
    bool autoReconnect() const { return autoReconnect_; }
    void setAutoReconnect(bool on);
    // The pauses after each byte and line sent, kept for every link the connection opens.
    const links::SendQueue::Pacing& pacing() const { return pacing_; }
    void setPacing(const links::SendQueue::Pacing& pacing) {
        pacing_ = pacing;
        if (link_) link_->setPacing(pacing_);
    }

    // A serial connection's line: whether there is one, the line its port holds (read back
    // from the system, while open), and the line settings window, whose choice applies to
    // the open port at once (or waits for the port's return).
    bool hasLine() const;
    std::optional<platform::SerialSettings> lineHeld() const;
    void changeLine();
    // A serial connection's modem lines while the port is open (none otherwise, or when
    // the port has none); the outputs the window asks for, kept and set again whenever the
    // port opens or its line changes; and the break.
    std::optional<unsigned> modemLines() const;
    platform::ModemOutputs outputs() const;
    bool setOutput(platform::ModemLine line, bool on);
    bool setBreak(bool on);
    // Whether the flow control of the line holds RTS (RTS/CTS): the toggle is then not the
    // user's.
    bool rtsIsFlowControls() const;
    // Sets a serial connection's line without asking, as the line settings window's choice
    // does; false when the port refused it (or there is no open port) and keeps its own.
    bool setLine(const platform::SerialSettings& line);

    // The bridge that serves the link to other programs (none: no more), kept for every
    // link the connection opens.
    void serve(std::shared_ptr<links::Bridge> bridge);

    // What the link's threads tell the window; emptied when the connection closes.
    struct Relay;
    class Endpoint;

  private:
    void finishReconnect(const links::LinkResult& result, std::unique_ptr<links::Link> newLink);
    // A new link (or none): the bridge takes it.
    void linkChanged();
    // The line of the link while it is open (a serial port's, a remote port's); null otherwise.
    links::LineLink* openLine() const;

    framework::CDialog& window_;
    Events& events_;
    // Declared before the link, so that it outlives every link.
    std::shared_ptr<Relay> relay_;
    std::unique_ptr<Endpoint> endpoint_;
    std::unique_ptr<links::Link> link_;
    std::shared_ptr<links::Bridge> bridge_;
    State state_ = State::Closed;
    Cause cause_ = Cause::ByItself;  // of the reconnection under way
    bool autoReconnect_ = false;
    std::vector<links::ReceiveHandoff::Chunk> taken_;  // the chunks of the last take, their buffers kept
    links::SendQueue::Pacing pacing_;
    std::chrono::steady_clock::time_point lastTake_{};  // when arrivals were last taken
};

}  // namespace ui
