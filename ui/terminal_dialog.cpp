#include "terminal_dialog.h"

#include "framework/message_box.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link_messages.h"
#include "main_dialog.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "text.h"

namespace {

constexpr int kShowTimer = 1;
constexpr int kShowIntervalMs = 20;
// The most text the box takes in one go; under a flood the rest follows in later turns of
// the event loop, so that the window keeps answering.
constexpr std::size_t kMostShownAtOnce = 64 * 1024;
// The box lays a line out whole whenever text is added to it, so a stream without line
// breaks would cost more with every chunk. Such a line is shown in pieces of this length.
constexpr std::size_t kLongestShownLine = 1024;

bool isLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// The text in the box's CR LF form, with a line break put in wherever a line would grow
// beyond the longest shown line; `lineLength` is the length of the line that the text
// continues, and is brought up to date.
std::u16string forTheBox(std::u16string_view text, std::size_t& lineLength) {
    std::u16string out;
    out.reserve(text.size() + text.size() / kLongestShownLine + 16);
    for (char16_t ch : text) {
        if (ch == u'\n') {
            out += u"\r\n";
            lineLength = 0;
            continue;
        }
        if (lineLength >= kLongestShownLine && !isLowSurrogate(ch)) {
            out += u"\r\n";
            lineLength = 0;
        }
        out.push_back(ch);
        ++lineLength;
    }
    return out;
}

}  // namespace

std::string terminalDialog::serialDeviceDir = platform::kSerialPortDirectory;
std::uint16_t terminalDialog::tcpPort = links::kTcpPort;

terminalDialog::terminalDialog(CDialog* parent) : CDialog(res::IDD_TERMINAL, parent) {
    onTimer(kShowTimer, [this] { showPending(); });
    onMessage(WM_TERM_RECEIVED, [this] { onTermReceived(); });
    onMessage(WM_TERM_SEND_FAILED, [this] { onTermSendFailed(); });
    onCommand(res::IDC_SEND, [this] { onSend(); });
    onCommand(res::IDC_CLEAR_RECEIVED, [this] { onClearReceived(); });
    onCommand(res::IDC_DISCONNECT, [this] { onDisconnect(); });
}

terminalDialog::~terminalDialog() { closeLinks(); }

void terminalDialog::DoDataExchange(framework::DataExchange& dx) {
    dx.text(res::IDC_SEND_BOX, sendText);
    dx.text(res::IDC_RECEIVE_BOX, receiveText);
}

bool terminalDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Text goes into the send box without input-method composition.
    framework::EditBox(*this, res::IDC_SEND_BOX).setInputMethodEnabled(false);

    links::LinkResult opened;
    if (linkMode == 0) {
        if (!mainDialog->anyRowSelected()) {
            framework::AfxMessageBox(res::IDS_SELECT_DEVICE);
            EndDialog(framework::IDCANCEL);
            return true;
        }
        SetWindowText(ui::text(res::IDS_TITLE_TCP));
        auto tcp = std::make_unique<links::TcpLink>(*this);
        opened = tcp->openTcpLink(mainDialog->selectedItemText(0), tcpPort);
        link_ = std::move(tcp);
    } else {
        SetWindowText(ui::text(res::IDS_TITLE_SERIAL));
        auto serial = std::make_unique<links::SerialLink>(*this);
        opened = serial->openSerialLink(platform::utf16ToUtf8(mainDialog->selectedSerialPort()),
                              serialDeviceDir);
        link_ = std::move(serial);
    }
    if (!opened.ok()) {
        link_.reset();
        framework::AfxMessageBox(linkMessage(opened));
        EndDialog(framework::IDCANCEL);
    }
    return true;
}

void terminalDialog::onSend() {
    UpdateData(true);
    if (sendText.empty()) return;
    // A link that has ended cannot send: say so rather than drop the text.
    if (const links::LinkResult sent = link_->sendText(sendText); !sent.ok())
        framework::AfxMessageBox(linkMessage(sent));
    sendText.clear();
    UpdateData(false);
}

void terminalDialog::onTermReceived() {
    chunk_.clear();
    if (link_) link_->take(chunk_);
    // A zero byte ends no text here: it is dropped, as a serial port drops it, and every
    // other byte is shown.
    std::erase(chunk_, '\0');
    std::u16string decoded;
    decoder_.decode(reinterpret_cast<const std::uint8_t*>(chunk_.data()), chunk_.size(), decoded);
    appendReceived(decoded);
}

void terminalDialog::appendReceived(const std::u16string& text) {
    // The box shows a line break for CR LF, for a lone CR and for a lone LF; the member
    // keeps the box's own CR LF form.
    std::u16string shown;
    if (!lastWasCr_ && text.find(u'\r') == std::u16string::npos) {
        shown = text;
    } else {
        shown.reserve(text.size());
        for (char16_t ch : text) {
            if (ch == u'\n' && lastWasCr_) {
                lastWasCr_ = false;
                continue;
            }
            lastWasCr_ = ch == u'\r';
            shown.push_back(lastWasCr_ ? u'\n' : ch);
        }
    }
    for (char16_t ch : shown) {
        if (ch == u'\n')
            receiveText += u"\r\n";
        else
            receiveText.push_back(ch);
    }

    // Chunks that arrive back to back are shown together, a few times a second at most
    // under a stream: the box takes them at its end, never rewriting what it holds, and
    // the caret follows. A chunk that adds nothing still brings the caret to the end.
    pendingShown_ += shown;
    if (!flushPending_) {
        flushPending_ = true;
        SetTimer(kShowTimer, kShowIntervalMs);
    }
}

void terminalDialog::showPending() {
    KillTimer(kShowTimer);
    flushPending_ = false;
    framework::EditBox box(*this, res::IDC_RECEIVE_BOX);
    if (pendingShown_.empty()) {
        box.moveCaretToEnd();
        return;
    }
    std::size_t take = std::min(pendingShown_.size(), kMostShownAtOnce);
    if (take < pendingShown_.size() && isLowSurrogate(pendingShown_[take])) ++take;
    box.append(forTheBox(std::u16string_view(pendingShown_).substr(0, take), shownLineLength_));
    pendingShown_.erase(0, take);
    if (!pendingShown_.empty()) {
        flushPending_ = true;
        SetTimer(kShowTimer, 0);
    }
}

void terminalDialog::onTermSendFailed() { framework::AfxMessageBox(res::IDS_SEND_FAILED); }

void terminalDialog::onClearReceived() {
    receiveText.clear();
    pendingShown_.clear();
    framework::EditBox(*this, res::IDC_RECEIVE_BOX).setText(u"");
    lastWasCr_ = false;
    shownLineLength_ = 0;
}

void terminalDialog::onDisconnect() { OnOK(); }

// However the window ends (切断, Enter, Escape), its link closes with it.
void terminalDialog::OnOK() {
    closeLinks();
    CDialog::OnOK();
}

void terminalDialog::OnCancel() {
    closeLinks();
    CDialog::OnCancel();
}

void terminalDialog::closeLinks() {
    if (link_) link_->close();
}
