// A terminal's file transfers by protocol (XMODEM, XMODEM-1K, YMODEM, ZMODEM), either way,
// started from the send menu or by a ZMODEM sender the device starts (sz: its ZRQINIT in
// what arrives offers 受信する / 無視).
//
// While a transfer runs, what the link receives goes to the protocol (through a tap of the
// link, which keeps every byte, zero bytes included), not to the history; the history gets
// a row for the transfer instead (its files, their sizes and how it ended), between what
// the device said before and after. A strip under the receive view shows the file, the
// bytes done of all, the rate, the time left and the retries, with 中止, which sends the
// protocol's cancel. Received files go into a folder the user chooses (XMODEM: a file the
// user names), under safe names (transfer/folder_sink.h). The protocols' machines are
// transfer/'s; this joins them to the link, a timer and the strip.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/cdialog.h"
#include "transfer/folder_sink.h"
#include "transfer/transfer.h"
#include "ui/terminal/connection.h"
#include "ui/terminal/receive_pane.h"

namespace ui {

// The strip under the receive view, shown or hidden, and what it says of a transfer (or of
// a raw file send): bytes done of all, the rate, the time left, the retries, the file.
void showTransferStrip(framework::CDialog& window, bool shown);
std::u16string transferStripText(std::uint64_t done, std::uint64_t total, double seconds, std::uint64_t bytesMoved,
                                 int retries, const std::u16string& name);

class Transfers {
  public:
    static constexpr int kTickMs = 10;
    // The dialogs (tests answer them): the file to send, the folder (or XMODEM's file) to
    // receive into, and whether a ZMODEM sender's offer is taken. Empty: cancelled.
    static std::function<std::u16string(framework::CDialog&)> chooseFileToSend;
    static std::function<std::u16string(framework::CDialog&, bool folder)> chooseWhereToReceive;
    static std::function<bool(framework::CDialog&)> takeOffer;

    Transfers(framework::CDialog& window, Connection& connection, ReceivePane& pane, std::function<void()> changed);
    ~Transfers();

    void send(transfer::Protocol protocol);
    void receive(transfer::Protocol protocol);
    // What the link received, before it goes to the history: how many of its first bytes
    // go there (the rest is the transfer's).
    std::size_t beforeHistory(std::string_view chunk);
    // WM_TERM_TRANSFER and kTransferTimer: the bytes that came, the time-outs, more to send.
    void pump();
    // WM_TERM_TRANSFER_OFFER: a ZMODEM sender was seen. dropOffer: one that cannot be
    // taken now (the link is served to another program) is let go, and the history goes on.
    void offered();
    void dropOffer() { offerPending_ = false; }
    // 中止 (and Escape while the strip shows).
    void cancel();
    // The device went away: the transfer ends with that said.
    void linkLost();
    // The window ends: the transfer is cancelled, its partial file removed, nothing said.
    void end();

    bool running() const { return side_ != nullptr; }
    std::u16string titleSuffix() const;

  private:
    class Tap;
    bool start(std::unique_ptr<transfer::Side> side, bool sending, transfer::Protocol protocol);
    void finish(int messageId);
    void showStrip();
    void sayNotes();

    framework::CDialog& window_;
    Connection& connection_;
    ReceivePane& pane_;
    std::function<void()> changed_;
    std::shared_ptr<Tap> tap_;
    std::unique_ptr<transfer::FolderSink> sink_;
    std::unique_ptr<transfer::Side> side_;
    bool sending_ = false;
    transfer::Protocol protocol_ = transfer::Protocol::Zmodem;
    std::string out_;
    std::int64_t startedMs_ = 0, shownMs_ = 0;
    std::string seen_;           // the last bytes looked at for a ZMODEM sender's start
    bool offerPending_ = false;  // one was seen: the question is on its way
};

}  // namespace ui
