// The terminal window: a send box, a send button and a receive box for one device, over
// the TCP link (linkMode 0) or the serial link (linkMode 1). It opens its link while it
// initialises and closes it, with every thread of the link, whenever it ends.
//
// Every byte received is kept once in the window's history. The receive box shows the
// end of it, at most kBoxLines lines and kBoxChars characters, in the view chosen from the
// box's menu (text in an encoding, a hex dump, time stamps); the history can be saved to a
// file, and a log can write every byte from its start on. Nothing is written to disk
// unless the user asks. The send box's menu chooses how its text goes out (line breaks,
// Enter sends, hex, the local echo) and sends files. A device that goes away shows in the title and the history; the link
// opens again when asked, or by itself. A serial window's line can be set while it is
// open. The window can be made larger.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "framework/cdialog.h"
#include "history/receive_history.h"
#include "link/link.h"
#include "link/serial_link.h"
#include "ui/private_messages.h"
#include "ui/terminal/file_send.h"
#include "ui/terminal/receive_box.h"
#include "ui/terminal/save_and_log.h"
#include "ui/terminal/receive_renderer.h"
#include "ui/terminal/send_text.h"

class terminalDialog : public framework::CDialog {
  public:
    // The receive box's bound: older text leaves the box (never the history).
    static constexpr std::size_t kBoxLines = 1000;
    static constexpr std::size_t kBoxChars = 80'000;

    explicit terminalDialog(CDialog* parent = nullptr);
    ~terminalDialog() override;

    std::u16string sendText;
    std::u16string receiveText;  // what the receive box holds
    int linkMode = 0;            // 0: TCP, 1: serial

    // Where serial ports live and which TCP port a device serves; tests point them elsewhere.
    static std::string serialDeviceDir;
    static std::uint16_t tcpPort;
    // The longest the window spends taking arrivals in one go; the rest waits for the next
    // turn of the event loop, so that the window keeps answering under a flood.
    static inline std::chrono::microseconds longestTake{4000};
    // How long the thread that opened a link again waits before handing it over (tests
    // play a busy PC with it).
    static inline std::chrono::milliseconds handOverDelay{0};
    // The save dialog (tests answer it): the path, or empty when cancelled; `chosenType`
    // is the index of the file type chosen.
    static std::function<std::u16string(terminalDialog&, int titleId,
                                        const std::vector<framework::FileType>&, int& chosenType)>
        chooseFile;
    // The open dialog of a file send (tests answer it): the path, or empty when cancelled.
    static std::function<std::u16string(terminalDialog&)> chooseFileToSend;

    void closeLinks();
    // Whether the window's link is open (for tests: the window closes it when it ends).
    bool linkOpen() const { return link_ && link_->isOpen(); }
    // Bytes sent and not yet handed to the connection or port.
    std::size_t sendPending() const { return link_ ? link_->sendPending() : 0; }
    const history::ReceiveHistory& receivedHistory() const { return history_; }
    const ui::ReceiveViewSettings& view() const { return renderer_.settings(); }
    bool logging() const { return log_ != nullptr; }
    // The line a serial window's port holds, as the system reads it back.
    std::optional<platform::SerialSettings> lineHeld() const {
        return serial_ && !gone_ ? serial_->lineHeld() : std::nullopt;
    }
    bool saving() const { return save_ != nullptr; }
    bool sendingFile() const { return fileSend_ != nullptr; }

    // What the link's threads tell the window (through its relay). Arrivals are announced
    // once until the window has taken what waits. The device going away shows in the
    // title and the history, and the window reconnects when asked (or by itself).
    void postReceived() {
        if (!receivePosted_.exchange(true)) PostMessage(WM_TERM_RECEIVED);
    }
    void postSendFailed() { PostMessage(WM_TERM_SEND_FAILED); }
    void postLinkGone() { PostMessage(WM_TERM_LINK_GONE); }
    bool linkGone() const { return gone_; }

    // The commands of the boxes' menus.
    enum MenuCommand {
        ID_VIEW_TEXT = 40001,
        ID_VIEW_HEX,
        ID_VIEW_TIMES,
        ID_ENCODING_SYSTEM,
        ID_ENCODING_UTF8,
        ID_ENCODING_SHIFT_JIS,
        ID_ENCODING_EUC_JP,
        ID_ENCODING_LATIN1,
        ID_COPY,
        ID_SELECT_ALL,
        ID_SAVE,
        ID_LOG,
        // The send box's menu.
        ID_LINE_CRLF,
        ID_LINE_CR,
        ID_LINE_LF,
        ID_ENTER_SENDS,
        ID_HEX_SEND,
        ID_SEND_CUT,
        ID_SEND_COPY,
        ID_SEND_PASTE,
        ID_SEND_SELECT_ALL,
        ID_SEND_LINE,  // Enter in the send box, when it sends
        ID_RECONNECT,
        ID_AUTO_RECONNECT,
        ID_LINE_SETTINGS,  // a serial window's line
        ID_LOCAL_ECHO,
        ID_SEND_FILE,  // and its cancel, while one goes out
    };
    const ui::SendOptions& sendOptions() const { return sendOptions_; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(framework::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    // The send button sends the box as it is; Enter, when it sends, adds the line break.
    void onSend(bool addLineBreak = false);
    void onClearReceived();
    void onDisconnect();
    void onTermReceived();
    void onTermSendFailed();
    bool takeChunk();
    std::vector<framework::MenuItem> receiveMenu() const;
    std::vector<framework::MenuItem> sendMenu() const;
    void setView(ui::ReceiveViewSettings view);
    void showPending();
    void showAll();  // the end of the history anew
    void showNew();  // what arrived since the last showing
    void keepBoxBound(framework::EditBox& box);
    void onSave();
    void onSaveDone();
    void onLog();
    void onLogFailed();
    void end();
    void onSendFile();
    void feedFile();
    void endFileSend(int message);  // with a message, unless 0
    void showTitle();
    // The link's going and coming back.
    void onLinkGone();
    void attemptReconnect(bool byUser);
    void onReopened();
    void reopen(bool byUser);
    void comeBack();
    links::LinkResult openSerial();
    void onLineSettings();

    // The links reach the window through the relay, which the window empties when it goes:
    // a TCP link opened again on a thread of its own (a connect can take seconds) may
    // outlast the window. Declared before link_, so that it outlives every link.
    struct Relay : links::LinkWindow {
        std::mutex mutex;
        terminalDialog* window = nullptr;
        std::unique_ptr<links::Link> reopened;  // handed over by the thread that opened it
        links::LinkResult result;
        bool pending = false;  // a reopening runs
        void postReceived() override { forward(&terminalDialog::postReceived); }
        void postSendFailed() override { forward(&terminalDialog::postSendFailed); }
        void postLinkLost() override { forward(&terminalDialog::postLinkGone); }
        void postLinkEnded() override { forward(&terminalDialog::postLinkGone); }
        void forward(void (terminalDialog::*call)()) {
            std::lock_guard lock(mutex);
            if (window) (window->*call)();
        }
    };
    std::shared_ptr<Relay> relay_ = std::make_shared<Relay>();
    std::unique_ptr<links::Link> link_;  // the link, once it is open
    std::atomic<bool> receivePosted_{false};
    std::string chunk_;
    history::ReceiveHistory history_;
    ui::ReceiveRenderer renderer_;
    bool showPending_ = false;
    int showIntervalMs_ = 20;  // from one arrival to its showing
    std::unique_ptr<ui::ReceiveLog> log_;
    std::unique_ptr<ui::HistorySave> save_;
    std::unique_ptr<ui::FileSend> fileSend_;
    std::chrono::steady_clock::time_point saveStarted_;
    std::u16string baseTitle_;
    ui::SendOptions sendOptions_;
    links::SerialLink* serial_ = nullptr;  // link_, when it is the serial link
    std::u16string deviceAddress_;  // what the link was opened with
    std::string portName_;
    bool gone_ = false;
    bool autoReconnect_ = false;
    bool byUser_ = false;  // the reconnection under way was asked for by the user
};
