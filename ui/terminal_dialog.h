// The terminal window: a send box, a send button and a receive box for one device, over
// the TCP link (linkMode 0) or the serial link (linkMode 1). It opens its link while it
// initialises and closes it, with every thread of the link, whenever it ends.
#pragma once

#include <memory>
#include <string>

#include "framework/cdialog.h"
#include "link/link.h"
#include "platform/locale_codec.h"
#include "private_messages.h"

class terminalDialog : public framework::CDialog, public links::LinkWindow {
  public:
    explicit terminalDialog(CDialog* parent = nullptr);
    ~terminalDialog() override;

    std::u16string sendText;
    std::u16string receiveText;
    int linkMode = 0;  // 0: TCP, 1: serial

    // Where serial ports live and which TCP port a device serves; tests point them elsewhere.
    static std::string serialDeviceDir;
    static std::uint16_t tcpPort;

    void closeLinks();
    // Whether the window's link is open (for tests: the window closes it when it ends).
    bool linkOpen() const { return link_ && link_->isOpen(); }

    // LinkWindow: called on the link's threads.
    void postReceived() override { PostMessage(WM_TERM_RECEIVED); }
    void postSendFailed() override { PostMessage(WM_TERM_SEND_FAILED); }
    // The window says nothing of it: the next send fails and tells the user.
    void postLinkLost() override {}

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(framework::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    void onSend();
    void onClearReceived();
    void onDisconnect();
    void onTermReceived();
    void onTermSendFailed();
    void appendReceived(const std::u16string& text);
    void showPending();

    std::unique_ptr<links::Link> link_;  // the link, once it is open
    platform::LocaleDecoder decoder_;
    std::string chunk_;
    bool lastWasCr_ = false;
    std::u16string pendingShown_;  // received text not yet in the box, LF line breaks
    bool flushPending_ = false;
    std::size_t shownLineLength_ = 0;  // of the last line in the box
};
