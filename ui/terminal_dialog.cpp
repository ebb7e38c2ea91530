#include "terminal_dialog.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "framework/message_box.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link_messages.h"
#include "main_dialog.h"
#include "res/strings.h"

namespace {

constexpr int kShowIntervalMs = 20;
// The most text the box takes in one go; under a flood the rest follows in later turns of
// the event loop, so that the window keeps answering.
constexpr qsizetype kMostShownAtOnce = 64 * 1024;
// The box lays a line out whole whenever text is added to it, so a stream without line
// breaks would cost more with every chunk. Such a line is shown in pieces of this length.
constexpr qsizetype kLongestShownLine = 1024;

// The text with a line break put in wherever a line would grow beyond the longest shown
// line; `lineLength` is the length of the line that the text continues.
QString withLongLinesBroken(const QString& text, qsizetype lineLength) {
    if (lineLength + text.size() <= kLongestShownLine) return text;
    QString out;
    out.reserve(text.size() + text.size() / kLongestShownLine + 1);
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            lineLength = -1;
        } else if (lineLength >= kLongestShownLine && !ch.isLowSurrogate()) {
            out.append(QLatin1Char('\n'));
            lineLength = 0;
        }
        out.append(ch);
        ++lineLength;
    }
    return out;
}

}  // namespace

std::string terminalDialog::serialDeviceDir = platform::kSerialPortDirectory;
std::uint16_t terminalDialog::tcpPort = links::kTcpPort;

terminalDialog::terminalDialog(QWidget* parent) : CDialog(res::IDD_TERMINAL, parent) {
    onMessage(WM_TERM_RECEIVED, [this] { return onTermReceived(); });
    onMessage(WM_TERM_SEND_FAILED, [this] { return onTermSendFailed(); });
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
    GetDlgItem(res::IDC_SEND_BOX)->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Received text is not the user's typing: keeping it for undo would only cost time.
    item<QPlainTextEdit>(res::IDC_RECEIVE_BOX)->setUndoRedoEnabled(false);
    links::receiveHandoff().reset();

    if (linkMode == 0) {
        if (mainDialog->deviceList->selectedItems().isEmpty()) {
            framework::AfxMessageBox(res::IDS_SELECT_DEVICE);
            EndDialog(framework::IDCANCEL);
            return true;
        }
        setWindowTitle(QString::fromUtf8(res::loadString(res::IDS_TITLE_TCP)));
        const QString address = mainDialog->selectedItemText(0);
        if (links::openTcpLink(address.toStdU16String(), tcpPort) != links::kTcpConnected) {
            framework::AfxMessageBox(res::IDS_CANNOT_START_CONNECTION);
            EndDialog(framework::IDCANCEL);
            return true;
        }
        link_ = &links::tcpLink;
    } else {
        setWindowTitle(QString::fromUtf8(res::loadString(res::IDS_TITLE_SERIAL)));
        const std::string port = mainDialog->serialPortBox->currentText().toStdString();
        const links::SerialOpen result = links::openSerialLink(port, serialDeviceDir);
        if (result != links::SerialOpen::Ok) {
            framework::AfxMessageBox(serialOpenMessage(result));
            EndDialog(framework::IDCANCEL);
            return true;
        }
        link_ = &links::serialLink;
    }
    receiveThread_.start([this] { link_->receiveLoop(*this, receiveThread_); });
    return true;
}

void terminalDialog::onSend() {
    UpdateData(true);
    if (sendText.isEmpty()) return;
    // A link that has ended cannot send: say so rather than drop the text.
    if (!link_->send(*this, link_->bytesOf(sendText.toStdU16String())))
        framework::AfxMessageBox(res::IDS_SEND_FAILED);
    sendText.clear();
    UpdateData(false);
}

long terminalDialog::onTermReceived() {
    chunk_.clear();
    links::receiveHandoff().take(chunk_);
    // A zero byte ends no text here: it is dropped, as a serial port drops it, and every
    // other byte is shown.
    std::erase(chunk_, '\0');
    std::u16string decoded;
    decoder_.decode(reinterpret_cast<const std::uint8_t*>(chunk_.data()), chunk_.size(), decoded);
    appendReceived(QString::fromStdU16String(decoded));
    return 0;
}

void terminalDialog::appendReceived(const QString& text) {
    // The box shows a line break for CR LF, for a lone CR and for a lone LF; the member
    // keeps the box's own CR LF form.
    QString shown;
    if (!lastWasCr_ && !text.contains(QLatin1Char('\r'))) {
        shown = text;
    } else {
        shown.reserve(text.size());
        for (QChar ch : text) {
            if (ch == QLatin1Char('\n') && lastWasCr_) {
                lastWasCr_ = false;
                continue;
            }
            lastWasCr_ = ch == QLatin1Char('\r');
            shown.append(lastWasCr_ ? QChar(QLatin1Char('\n')) : ch);
        }
    }
    receiveText.append(QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));

    // Chunks that arrive back to back are shown together, a few times a second at most
    // under a stream: the box takes them at its end, never rewriting what it holds, and
    // the caret follows. A chunk that adds nothing still brings the caret to the end.
    pendingShown_ += shown;
    if (!flushPending_) {
        flushPending_ = true;
        QTimer::singleShot(kShowIntervalMs, this, [this] { showPending(); });
    }
}

void terminalDialog::showPending() {
    flushPending_ = false;
    auto* box = item<QPlainTextEdit>(res::IDC_RECEIVE_BOX);
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    if (!pendingShown_.isEmpty()) {
        qsizetype take = std::min(pendingShown_.size(), kMostShownAtOnce);
        if (take < pendingShown_.size() && pendingShown_[take].isLowSurrogate()) ++take;
        cursor.beginEditBlock();  // one layout update for the whole text
        cursor.insertText(
            withLongLinesBroken(pendingShown_.first(take), cursor.block().length() - 1));
        cursor.endEditBlock();
        pendingShown_.remove(0, take);
        if (!pendingShown_.isEmpty()) {
            flushPending_ = true;
            QTimer::singleShot(0, this, [this] { showPending(); });
        }
    }
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
}

long terminalDialog::onTermSendFailed() {
    framework::AfxMessageBox(res::IDS_SEND_FAILED);
    return 0;
}

void terminalDialog::onClearReceived() {
    receiveText.clear();
    pendingShown_.clear();
    item<QPlainTextEdit>(res::IDC_RECEIVE_BOX)->clear();
    lastWasCr_ = false;
}

void terminalDialog::onDisconnect() {
    closeLinks();
    OnOK();
}

void terminalDialog::closeLinks() {
    if (link_) link_->close(receiveThread_);
}
