// The terminal's link served to other programs (link/bridge.h): as a pseudo-terminal they
// open as a serial port (ポートとして公開), or on a TCP port of the user's choosing that
// speaks RFC 2217 or raw bytes (ネットワークに公開…). One bridge at a time, until the user
// ends it (公開を終了) or the window ends.
//
// What the program sends the window sends, in its place among its own sends, and it goes
// into the history as sent (shown with the local echo on) before the device's answer. What it asks of the line, a
// serial window applies to its port, and the line then shows in the line settings; a TCP window answers with what was
// asked and says once that an adapter's line is set on the adapter. What happens (a program came or left, a second
// client was refused, a line was refused) shows as a row of its own in the view.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/cdialog.h"
#include "link/bridge.h"
#include "ui/terminal/connection.h"
#include "ui/terminal/receive_pane.h"

namespace ui {

class Sharing {
  public:
    // What the network window asks (tests put theirs): the options, or none when cancelled.
    struct NetworkChoice {
        std::uint16_t port = 2217;
        std::string listen = "127.0.0.1";
        bool comPort = true;
    };
    static std::function<std::optional<NetworkChoice>(framework::CDialog&)> chooseNetwork;

    // `changed` is called when the title's part changes.
    Sharing(framework::CDialog& window, Connection& connection, ReceivePane& pane, std::function<void()> changed)
        : window_(window), connection_(connection), pane_(pane), changed_(std::move(changed)) {}
    // The window ends it first (end()); here only what is left goes, without a word.
    ~Sharing() {
        if (bridge_) bridge_->close();
    }

    void shareAsPort(const std::u16string& device);
    void shareOnNetwork();
    void end();
    void copyName();
    // WM_TERM_SHARE: what the program asked.
    void tasks();
    // kShareTimer: the modem lines to the program.
    void tick();
    bool running() const { return bridge_ != nullptr; }
    // What the title says of it (empty while none runs).
    std::u16string titleSuffix() const;
    std::string name() const { return bridge_ ? bridge_->name() : std::string(); }

  private:
    bool start(links::Bridge::Options options);
    void say(int id, const std::string& detail = {});

    framework::CDialog& window_;
    Connection& connection_;
    ReceivePane& pane_;
    std::function<void()> changed_;
    std::shared_ptr<links::Bridge> bridge_;
    platform::SerialSettings asked_;  // a TCP window's line, as the program asked it
    bool adapterSaid_ = false, modemFailedSaid_ = false;
};

}  // namespace ui
