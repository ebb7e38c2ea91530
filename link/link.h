// A link to a device: the TCP link or the serial link behind one interface, so that the
// terminal window and the headless bridge choose a link once, when they open it, and
// never branch on it again.
//
// A link is an object that owns everything it uses: its socket or port, its send queue
// with the writer thread that drains it, its receive thread and the hand-off of what that
// thread receives. Whoever opens a link owns it (the terminal window, the headless
// bridge); its threads tell the owner's LinkWindow what happened, and the owner takes
// the received chunks with take(). Closing (or destroying) the link stops its threads,
// wakes them from any wait, joins them and closes the socket or port.
//
//   openTcpLink, openSerialLink  (each link its own) connect or open the port and
//             start the receive thread
//   bytesOf   the bytes a text of the send box goes out as
//   send      queues bytes; NotOpen when the link is not open (never opened, ended by
//             the device, or a failed write). A write that fails later is reported to
//             the window once.
//   cancelSending  drops what is queued and not yet handed to the connection or port
//             (the serial link also what its port still holds)
//   heldBySystem  what the connection still holds, not yet taken by the device
//   take      the oldest received chunk (or several), exactly as the link read it
//   endSending  after the last send, once nothing is pending: ends the sending side.
//             True when the device then ends its side by itself (TCP's half-close: the
//             receive thread ends when it does); false when the link has no such end
//   close     safe to call again
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_port.h"
#include "platform/serial_settings.h"
#include "receive_handoff.h"
#include "send_queue.h"

namespace links {

// Whom a link hands each chunk it receives as well, on its receive thread (a bridge to
// other programs).
class LinkTap {
  public:
    virtual ~LinkTap() = default;
    // `mayWait`: the link has flow control and may be held back (until `stop` is asked).
    virtual void received(const std::uint8_t* data, std::size_t size, bool mayWait, std::stop_token stop) = 0;
};

// How a link was lost: the device went away (a TCP connection reset or failed, a serial
// port's device side vanished), or it ended the TCP connection in order.
enum class LinkLoss { Failed, EndedByDevice };

// What a link's threads tell its owner. Called on those threads.
class LinkWindow {
  public:
    virtual ~LinkWindow() = default;
    virtual void postReceived() = 0;    // a chunk waits: take it with Link::take
    virtual void postSendFailed() = 0;  // queued bytes could not be sent
    // The link was lost without our close: once per link, after every byte it received
    // was put in its hand-off. Never for our own close.
    virtual void postLinkLost(LinkLoss how) = 0;
};

// The outcome of opening a link or of handing it bytes.
enum class LinkStatus {
    Ok,
    CannotConnect,    // TCP: no connection (systemCode says why)
    PortOpenFailed,   // serial: no such port, held by another program, not a port
    PortSetupFailed,  // serial: the line settings were refused
    PortPurgeFailed,  // serial: the port could not be emptied
    NotOpen,          // send: the link is not open
};

struct LinkResult {
    LinkStatus status = LinkStatus::Ok;
    // CannotConnect: the connect's result (kTcpRefused, kTcpTimedOut, ...); a port's: the
    // system's code of why (platform/system_error.h), 0 when the system was not asked.
    int systemCode = 0;
    bool ok() const { return status == LinkStatus::Ok; }
};

// A link with a line of its own: a serial port's, or a remote port's over RFC 2217 (where
// a change is asked of the server and the line held is what it answered).
class LineLink {
  public:
    virtual ~LineLink() = default;
    // Sets the line; false when it was refused and the old one is kept.
    virtual bool configure(const platform::SerialSettings& settings) = 0;
    virtual std::optional<platform::SerialSettings> lineHeld() const = 0;
    // The modem lines and the break (platform/serial_port.h).
    virtual std::optional<unsigned> modemLines() const = 0;
    virtual bool setModemLine(platform::ModemLine line, bool on) = 0;
    virtual bool setOutputs(const platform::ModemOutputs& outputs) = 0;
    virtual bool setBreak(bool on) = 0;
};

class Link {
  public:
    virtual ~Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    virtual std::string bytesOf(std::u16string_view text) const = 0;
    LinkResult send(std::string bytes);
    // The link's line, when it has one (a serial link; a network link speaking RFC 2217).
    virtual LineLink* line() { return nullptr; }
    LinkResult sendText(std::u16string_view text) { return send(bytesOf(text)); }
    // Appends the oldest received chunk to `out` (and its arrival time, milliseconds since
    // 1970 UTC, to `arrived` when given); false when none waits.
    bool take(std::string& out, std::int64_t* arrived = nullptr) { return handoff_.take(out, arrived); }
    // The oldest received chunks, several under one lock; see ReceiveHandoff::take.
    std::size_t take(std::vector<ReceiveHandoff::Chunk>& into, std::size_t mostBytes) {
        return handoff_.take(into, mostBytes);
    }
    virtual bool endSending() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Bytes queued and not yet handed to the connection or port.
    std::size_t sendPending() const { return sendQueue_.pending(); }
    virtual void cancelSending() { sendQueue_.dropQueued(); }
    // Pauses after each byte and each line sent (for a device without flow control).
    void setPacing(SendQueue::Pacing pacing) { sendQueue_.setPacing(pacing); }
    // Bytes the system holds for the link that have not left the PC yet.
    virtual std::size_t heldBySystem() const { return 0; }
    // How much of a long send (a file) to queue at a time, so that a cancel takes effect
    // within about one piece on the line.
    virtual std::size_t sendPiece() const { return 64 * 1024; }
    // How much of a long send may wait, in the link and the system, while more is read:
    // a cancel can drop what waits in the link only, so a piece.
    virtual std::size_t sendAhead() const { return sendPiece(); }
    // Whom the receive thread hands each chunk to as well (none: only the window).
    void setTap(std::shared_ptr<LinkTap> tap) {
        const bool tapped = tap != nullptr;
        {
            std::lock_guard lock(tapMutex_);
            tap_ = std::move(tap);
        }
        tapChanged(tapped);
    }

  protected:
    Link(LinkWindow& window, SendQueue::Writer write);
    // The bytes a send puts on the link (a telnet link doubles the IACs).
    virtual std::string framed(std::string bytes) const { return bytes; }
    // Starts the receive thread of a link that has just opened.
    template <class Loop>
    void startReceiving(Loop loop) {
        receiver_ = std::jthread(loop);
    }
    // A tap came or went (the serial link then keeps the zero bytes for it).
    virtual void tapChanged(bool) {}
    bool tapped() {
        std::lock_guard lock(tapMutex_);
        return tap_ != nullptr;
    }
    // Asks the receive thread to stop; the link then wakes it from its wait.
    void requestReceiverStop() { receiver_.request_stop(); }
    void joinReceiver() {
        if (receiver_.joinable()) receiver_.join();
    }
    // The receive thread: the chunk to the tap too; `mayWait` when the link has flow control.
    void toTap(const std::uint8_t* data, std::size_t size, bool mayWait, std::stop_token stop) {
        std::shared_ptr<LinkTap> tap;
        {
            std::lock_guard lock(tapMutex_);
            tap = tap_;
        }
        if (tap) tap->received(data, size, mayWait, stop);
    }

    LinkWindow& window_;
    ReceiveHandoff handoff_;  // the receive thread puts, the owner takes
    SendQueue sendQueue_;     // the owner pushes, the writer thread drains

  private:
    std::mutex tapMutex_;
    std::shared_ptr<LinkTap> tap_;
    std::jthread receiver_;  // started and joined by the owner's thread only
};

}  // namespace links
