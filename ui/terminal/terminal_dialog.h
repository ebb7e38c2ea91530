// The terminal window: a send box, a send button and a receive box for one device, over
// the link to the target it is made with (link_target.h). It opens its link while it
// initialises and closes it, with every thread of the link, whenever it ends.
//
// The window only joins its parts: it carries each command, message and timer to the part
// that owns it, starts the connection, ends every part in one place and makes the title.
//   connection.h       the link, what its threads tell the window, the device going away
//                      and reconnecting, a serial window's line
//   receive_pane.h     the history, its views and what the receive box shows, and when
//   find_bar.h         finding in the history, and the filter
//   save_and_log.h     saving the history and logging what arrives
//   file_send.h        sending a file, and its pace
//   send_text.h        what the send box's text goes out as, and its send
//   send_history.h     the sends remembered, and the send box's walk through them
//   macros.h           the macros and automatic replies, their bytes and their file
//   macro_sender.h     a macro's key, a repeating macro, the automatic replies, their buttons
//   macro_dialog.h     the macro window
//   pacing_dialog.h    the pauses between what is sent (the link makes them)
//   modem_strip.h      a serial window's modem lines and break
//   sharing.h          the link served to other programs (a pseudo-terminal, a TCP port)
//   transfers.h        files sent and received by XMODEM, YMODEM and ZMODEM, and their strip
//   terminal_menus.h   the two menus and their choices
//   terminal_ids.h     the commands and timers
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "framework/cdialog.h"
#include "ui/private_messages.h"
#include "ui/terminal/connection.h"
#include "ui/terminal/file_send.h"
#include "ui/terminal/find_bar.h"
#include "ui/terminal/receive_pane.h"
#include "ui/terminal/save_and_log.h"
#include "ui/terminal/macro_sender.h"
#include "ui/terminal/modem_strip.h"
#include "ui/terminal/send_history.h"
#include "ui/terminal/sharing.h"
#include "ui/terminal/send_text.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/terminal/transfers.h"

class terminalDialog : public framework::CDialog, private ui::Connection::Events {
  public:
    using enum ui::TerminalCommand;

    terminalDialog(CDialog* parent, ui::LinkTarget target);
    // The face chooser フォント… opens (tests put theirs).
    static inline std::function<std::optional<framework::RowFont>(framework::CDialog&, const framework::RowFont&)>
        chooseFont = framework::chooseRowFont;
    ~terminalDialog() override;

    std::u16string sendText;
    int linkMode = 0;  // as the main window chose (0: TCP, 1: serial); the window goes by its target
    // The device's address or the port's name, once the window has opened.
    const std::u16string& device() const { return device_; }

    // What the window holds, for tests and benchmarks.
    bool linkOpen() const { return connection_.link() && connection_.link()->isOpen(); }
    // The first connect still runs (TCP).
    bool connecting() const { return connection_.state() == ui::Connection::State::Connecting; }
    // Bytes sent and not yet handed to the connection or port.
    std::size_t sendPending() const { return connection_.link() ? connection_.link()->sendPending() : 0; }
    bool lost() const { return connection_.lost(); }
    // The line a serial window's port holds, as the system reads it back.
    std::optional<platform::SerialSettings> lineHeld() const { return connection_.lineHeld(); }
    const history::ReceiveHistory& receivedHistory() const { return pane_.history(); }
    const ui::ReceiveViewSettings& view() const { return pane_.view(); }
    std::u16string receiveText() const { return pane_.shownText(); }
    std::u16string textInSight() const { return pane_.textInSight(); }
    std::uint64_t rowCount() const { return pane_.rows().count(); }
    const ui::ReceivePane& pane() const { return pane_; }
    bool saving() const { return files_.saving(); }
    bool logging() const { return files_.logging(); }
    // A file going out, raw or by a protocol, or one coming in.
    bool sendingFile() const { return fileSender_.running() || transfers_.running(); }
    bool transferring() const { return transfers_.running(); }
    bool repeating() const { return macros_.repeating(); }
    bool breaking() const { return modem_.breaking(); }
    const ui::Sharing& sharing() const { return sharing_; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(framework::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    // What the connection tells the window.
    void received(std::string_view chunk, std::int64_t arrived) override;
    void linkLost() override;
    void reconnected() override;
    void opened(const links::LinkResult& result) override;

    // The send button sends the box as it is; Enter, when it sends, adds the line break.
    void onSend(bool addLineBreak = false);
    bool recallSend(bool older);
    bool onMacroKey(int key);
    void showInSendBox(const std::u16string& text);
    void toggleAutoReconnect();
    void showTitle();
    void end();
    // Whether a key (Enter, Escape) may end the window: asks when what was received is
    // not all kept in a file.
    bool mayEndByKey();
    // Keys straight to the device: in the screen, and in the view with 直接入力.
    void keysToDevice();
    bool deviceKey(const framework::KeyPress& key);
    void pasteToDevice();
    void sendToDevice(std::string bytes);
    void answerScreen();  // what the screen answers the device's queries goes out

    ui::ReceivePane pane_{*this};
    ui::FindBar findBar_{*this, pane_, [this] { PostMessage(WM_TERM_FOUND); }};
    ui::Connection connection_{*this, *this};
    ui::SaveAndLog files_{*this, [this] { showTitle(); }};
    ui::FileSender fileSender_{*this, connection_, [this] { showTitle(); }};
    ui::SendOptions sendOptions_;
    ui::SendHistoryWalk sendWalk_{ui::sendHistory()};
    ui::MacroSender macros_{*this, connection_, pane_, sendOptions_, [this] { showTitle(); }};
    ui::ModemStrip modem_{*this, connection_};
    ui::Sharing sharing_{*this, connection_, pane_, [this] { showTitle(); }};
    ui::Transfers transfers_{*this, connection_, pane_, [this] { showTitle(); }};
    ui::LinkTarget target_;
    bool directInput_ = false;  // 直接入力
    bool backspaceBs_ = false;  // Backspace sends BS
    std::u16string device_;
    std::u16string baseTitle_;
};
