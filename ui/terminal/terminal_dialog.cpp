#include "ui/terminal/terminal_dialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/message_box.h"
#include "ui/line_settings_dialog.h"
#include "link/tcp_link.h"
#include "link/link_messages.h"
#include "ui/main_dialog.h"
#include "platform/file_writer.h"
#include "platform/local_time.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/text.h"

namespace {

constexpr int kShowTimer = 1;
constexpr int kSaveTimer = 2;
constexpr int kShowIntervalMs = 20;
constexpr int kLongestShowIntervalMs = 250;
constexpr int kReconnectTimer = 3;
constexpr int kFileTimer = 4;
constexpr int kFileFeedMs = 10;
constexpr int kTcpRetryMs = 2000;     // a TCP device is tried again every 2 s
constexpr int kSerialRetryMs = 1000;  // a serial port, every second, until it is back
// A save that takes longer than this shows its progress in the title.
constexpr auto kSaveShownAfter = std::chrono::milliseconds(300);

using Clock = std::chrono::steady_clock;

history::Millis nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::u16string suggestedName(const char* extension) {
    const std::tm t = platform::localTime(std::time(nullptr));
    char name[64];
    std::snprintf(name, sizeof name, "received-%04d%02d%02d-%02d%02d%02d%s", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, extension);
    return platform::utf8ToUtf16(name);
}

// The encodings and line breaks of the menus: command, text, value.
template <class T>
struct Choice {
    int command, text;
    T value;
};
constexpr Choice<platform::TextEncoding> kEncodings[] = {
    {terminalDialog::ID_ENCODING_SYSTEM, res::IDS_ENCODING_SYSTEM, platform::TextEncoding::System},
    {terminalDialog::ID_ENCODING_UTF8, res::IDS_ENCODING_UTF8, platform::TextEncoding::Utf8},
    {terminalDialog::ID_ENCODING_SHIFT_JIS, res::IDS_ENCODING_SHIFT_JIS, platform::TextEncoding::ShiftJis},
    {terminalDialog::ID_ENCODING_EUC_JP, res::IDS_ENCODING_EUC_JP, platform::TextEncoding::EucJp},
    {terminalDialog::ID_ENCODING_LATIN1, res::IDS_ENCODING_LATIN1, platform::TextEncoding::Latin1},
};
constexpr Choice<ui::LineBreak> kLineBreaks[] = {
    {terminalDialog::ID_LINE_CRLF, res::IDS_LINE_BREAK_CRLF, ui::LineBreak::CrLf},
    {terminalDialog::ID_LINE_CR, res::IDS_LINE_BREAK_CR, ui::LineBreak::Cr},
    {terminalDialog::ID_LINE_LF, res::IDS_LINE_BREAK_LF, ui::LineBreak::Lf},
};

// A menu's items for a table of choices, the current one checked.
template <class T, std::size_t N>
std::vector<framework::MenuItem> choiceItems(const Choice<T> (&choices)[N], T current) {
    std::vector<framework::MenuItem> items;
    for (const auto& [command, text, value] : choices)
        items.push_back(framework::MenuItem::command(command, ui::text(text), value == current));
    return items;
}

}  // namespace

std::function<std::u16string(terminalDialog&)> terminalDialog::chooseFileToSend = [](terminalDialog& window) {
    return framework::openFileName(window, ui::text(res::IDS_SEND_FILE_TITLE));
};
std::string terminalDialog::serialDeviceDir = platform::kSerialPortDirectory;
std::uint16_t terminalDialog::tcpPort = links::kTcpPort;
std::function<std::u16string(terminalDialog&, int, const std::vector<framework::FileType>&, int&)>
    terminalDialog::chooseFile = [](terminalDialog& window, int titleId,
                                    const std::vector<framework::FileType>& types, int& chosenType) {
        const std::u16string& pattern = types.at(static_cast<std::size_t>(chosenType)).pattern;
        return framework::saveFileName(window, ui::text(titleId),
                                       suggestedName(pattern == u"*.log" ? ".log" : ".bin"), types,
                                       chosenType);
    };

terminalDialog::terminalDialog(CDialog* parent) : CDialog(res::IDD_TERMINAL, parent) {
    onTimer(kShowTimer, [this] { showPending(); });
    onTimer(kSaveTimer, [this] { showTitle(); });
    onMessage(WM_TERM_RECEIVED, [this] { onTermReceived(); });
    onMessage(WM_TERM_SEND_FAILED, [this] { onTermSendFailed(); });
    onMessage(WM_TERM_SAVE_DONE, [this] { onSaveDone(); });
    onMessage(WM_TERM_LOG_FAILED, [this] { onLogFailed(); });
    onCommand(res::IDC_SEND, [this] { onSend(); });
    onCommand(res::IDC_CLEAR_RECEIVED, [this] { onClearReceived(); });
    onCommand(res::IDC_DISCONNECT, [this] { onDisconnect(); });

    // The window grows: the receive box takes the room, the send box the width, the
    // buttons keep their place at the right.
    anchor(res::IDC_RECEIVE_BOX, kLeft | kTop | kRight | kBottom);
    anchor(res::IDC_SEND_BOX, kLeft | kTop | kRight);
    for (int button : {res::IDC_SEND, res::IDC_CLEAR_RECEIVED, res::IDC_DISCONNECT}) anchor(button, kTop | kRight);

    onContextMenu(res::IDC_RECEIVE_BOX, [this] { return receiveMenu(); });
    auto withView = [this](auto change) {
        return [this, change] {
            ui::ReceiveViewSettings v = view();
            change(v);
            setView(v);
        };
    };
    onCommand(ID_VIEW_TEXT, withView([](ui::ReceiveViewSettings& v) { v.kind = ui::ReceiveViewKind::Text; }));
    onCommand(ID_VIEW_HEX, withView([](ui::ReceiveViewSettings& v) { v.kind = ui::ReceiveViewKind::Hex; }));
    onCommand(ID_VIEW_TIMES, withView([](ui::ReceiveViewSettings& v) { v.timeStamps = !v.timeStamps; }));
    for (const auto& [command, text, encoding] : kEncodings)
        onCommand(command, withView([encoding](ui::ReceiveViewSettings& v) {
                      v.encoding = encoding;
                      v.kind = ui::ReceiveViewKind::Text;
                  }));
    onCommand(ID_COPY, [this] { framework::EditBox(*this, res::IDC_RECEIVE_BOX).copy(); });
    onCommand(ID_SELECT_ALL, [this] { framework::EditBox(*this, res::IDC_RECEIVE_BOX).selectAll(); });
    onCommand(ID_SAVE, [this] { onSave(); });
    onCommand(ID_LOG, [this] { onLog(); });

    onContextMenu(res::IDC_SEND_BOX, [this] { return sendMenu(); });
    for (const auto& [command, text, lineBreak] : kLineBreaks)
        onCommand(command, [this, lineBreak] { sendOptions_.lineBreak = lineBreak; });
    onCommand(ID_ENTER_SENDS, [this] {
        sendOptions_.enterSends = !sendOptions_.enterSends;
        framework::EditBox(*this, res::IDC_SEND_BOX).setReturnCommand(sendOptions_.enterSends ? ID_SEND_LINE : 0);
    });
    onCommand(ID_SEND_LINE, [this] { onSend(true); });
    onCommand(ID_HEX_SEND, [this] { sendOptions_.hex = !sendOptions_.hex; });
    onCommand(ID_SEND_FILE, [this] { onSendFile(); });
    onTimer(kFileTimer, [this] { feedFile(); });
    onCommand(ID_LOCAL_ECHO, withView([](ui::ReceiveViewSettings& v) { v.localEcho = !v.localEcho; }));
    onCommand(ID_SEND_CUT, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).cut(); });
    onCommand(ID_SEND_COPY, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).copy(); });
    onCommand(ID_SEND_PASTE, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).paste(); });
    onCommand(ID_SEND_SELECT_ALL, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).selectAll(); });

    onMessage(WM_TERM_LINK_GONE, [this] { onLinkGone(); });
    onMessage(WM_TERM_REOPENED, [this] { onReopened(); });
    relay_->window = this;
    onTimer(kReconnectTimer, [this] {
        KillTimer(kReconnectTimer);
        attemptReconnect(false);
    });
    onCommand(ID_RECONNECT, [this] { attemptReconnect(true); });
    onCommand(ID_LINE_SETTINGS, [this] { onLineSettings(); });
    onCommand(ID_AUTO_RECONNECT, [this] {
        autoReconnect_ = !autoReconnect_;
        ui::ReceiveViewSettings v = view();
        v.markers = autoReconnect_;
        setView(v);
        if (autoReconnect_ && gone_) attemptReconnect(false);
        if (!autoReconnect_) KillTimer(kReconnectTimer);
    });
}

terminalDialog::~terminalDialog() { end(); }

// The device went away (a reset, an end by the device, a serial port whose device side
// vanished): the history marks the moment, the title says so, and with automatic
// reconnection on the window tries again.
void terminalDialog::onLinkGone() {
    if (gone_ || !link_) return;
    gone_ = true;
    while (takeChunk()) {}  // what the link received before its end comes before the mark
    history_.mark(history::ReceiveHistory::Event::LinkLost, nowMs());
    showTitle();
    showPending();
    if (autoReconnect_) SetTimer(kReconnectTimer, linkMode == 0 ? kTcpRetryMs : kSerialRetryMs);
}

// TCP: a new link opens on a thread of its own (a connect can take seconds) and is handed
// over when it is open. Serial: the same link opens its port again at once (a missing port
// fails at once).
void terminalDialog::attemptReconnect(bool byUser) {
    if (!gone_ || !link_) return;
    if (serial_) {
        reopen(byUser);
        return;
    }
    {
        std::lock_guard lock(relay_->mutex);
        if (relay_->pending) return;  // one under way
        relay_->pending = true;
    }
    byUser_ = byUser;
    std::thread([relay = relay_, address = deviceAddress_, port = tcpPort] {
        auto link = std::make_unique<links::TcpLink>(*relay);
        const links::LinkResult result = link->openTcpLink(address, port);
        if (handOverDelay.count() > 0) std::this_thread::sleep_for(handOverDelay);
        std::lock_guard lock(relay->mutex);
        relay->pending = false;
        relay->result = result;
        if (!relay->window) return;  // the window has gone: the link goes with this thread
        if (result.ok()) relay->reopened = std::move(link);
        relay->window->PostMessage(WM_TERM_REOPENED);
    }).detach();
}

void terminalDialog::onReopened() {
    std::unique_ptr<links::Link> link;
    links::LinkResult result;
    {
        std::lock_guard lock(relay_->mutex);
        link = std::move(relay_->reopened);
        result = relay_->result;
    }
    if (link) {
        link_->close();
        link_ = std::move(link);
        comeBack();
        onTermReceived();  // what came before the new link was the window's
        // A new link that ended before it was handed over told a window that was still
        // without a link: its end is taken here.
        if (!link_->isOpen()) onLinkGone();
        return;
    }
    if (byUser_) framework::AfxMessageBox(linkMessage(result));
    if (autoReconnect_) SetTimer(kReconnectTimer, kTcpRetryMs);
}

void terminalDialog::comeBack() {
    gone_ = false;
    history_.mark(history::ReceiveHistory::Event::LinkBack, nowMs());
    showTitle();
    showPending();
}

void terminalDialog::reopen(bool byUser) {
    const links::LinkResult opened = openSerial();
    if (opened.ok()) {
        comeBack();
        return;
    }
    if (byUser) framework::AfxMessageBox(linkMessage(opened));
    if (autoReconnect_) SetTimer(kReconnectTimer, linkMode == 0 ? kTcpRetryMs : kSerialRetryMs);
}

// The serial port opens (again) with the line chosen last, in this window or before it.
// A line the port refuses is said once; the port then opens with the last line that
// worked, and the choice returns to it.
links::LinkResult terminalDialog::openSerial() {
    platform::SerialSettings& chosen = mainDialog->serialSettings;
    links::LinkResult opened = serial_->openSerialLink(portName_, serialDeviceDir, chosen);
    if (opened.status == links::LinkStatus::PortSetupFailed && chosen != mainDialog->lineThatWorked) {
        framework::AfxMessageBox(res::IDS_LINE_REFUSED);
        chosen = mainDialog->lineThatWorked;
        opened = serial_->openSerialLink(portName_, serialDeviceDir, chosen);
    }
    if (opened.ok()) mainDialog->lineThatWorked = chosen;
    return opened;
}

// A new line applies to the open port at once; one the port refuses leaves the port, and
// the settings, as they were. While the port is gone, the new line waits for its return.
void terminalDialog::onLineSettings() {
    if (!serial_) return;
    lineSettingsDialog dialog(this);
    dialog.settings = mainDialog->serialSettings;
    if (dialog.DoModal() != framework::IDOK || dialog.settings == mainDialog->serialSettings) return;
    if (!gone_ && !serial_->configure(dialog.settings)) {
        framework::AfxMessageBox(res::IDS_LINE_REFUSED);
        return;
    }
    mainDialog->serialSettings = dialog.settings;
    if (!gone_) mainDialog->lineThatWorked = dialog.settings;
}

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
        baseTitle_ = ui::text(res::IDS_TITLE_TCP);
        SetWindowText(baseTitle_);
        auto tcp = std::make_unique<links::TcpLink>(*relay_);
        deviceAddress_ = mainDialog->selectedItemText(0);
        opened = tcp->openTcpLink(deviceAddress_, tcpPort);
        link_ = std::move(tcp);
    } else {
        baseTitle_ = ui::text(res::IDS_TITLE_SERIAL);
        SetWindowText(baseTitle_);
        auto serial = std::make_unique<links::SerialLink>(*relay_);
        serial_ = serial.get();
        portName_ = platform::utf16ToUtf8(mainDialog->selectedSerialPort());
        link_ = std::move(serial);
        opened = openSerial();
    }
    if (!opened.ok()) {
        link_.reset();
        serial_ = nullptr;
        framework::AfxMessageBox(linkMessage(opened));
        EndDialog(framework::IDCANCEL);
    }
    return true;
}

void terminalDialog::onSend(bool addLineBreak) {
    if (fileSend_) {  // the text stays, to be sent after the file
        framework::AfxMessageBox(res::IDS_FILE_SENDING);
        return;
    }
    UpdateData(true);
    if (sendText.empty() && (!addLineBreak || sendOptions_.hex)) return;
    // In the encoding the view shows when the user has chosen one. Hex that spells no
    // bytes sends nothing, and the text stays to be mended. A link that has ended cannot
    // send: say so rather than drop the text.
    std::optional<std::string> spelt = ui::bytesToSend(sendText, addLineBreak, sendOptions_, view().encoding,
                                                       [this](std::u16string_view text) { return link_->bytesOf(text); });
    if (!spelt) {
        framework::AfxMessageBox(res::IDS_NOT_HEX);
        return;
    }
    std::string bytes = std::move(*spelt);
    const bool echo = view().localEcho;
    const std::string echoed = echo ? bytes : std::string();
    const links::LinkResult sent = link_->send(std::move(bytes));
    if (!sent.ok()) {
        framework::AfxMessageBox(linkMessage(sent));
    } else if (echo) {
        // What went out shows in the receive box, where it went out among the bytes received.
        history_.markSent(echoed, nowMs());
        showPending();
    }
    sendText.clear();
    UpdateData(false);
    framework::EditBox(*this, res::IDC_RECEIVE_BOX).moveCaretToEnd();
}

void terminalDialog::onTermReceived() {
    receivePosted_ = false;
    if (!link_) return;
    const auto start = Clock::now();
    while (takeChunk()) {
        if (Clock::now() - start > longestTake) {
            postReceived();  // the rest in the next turn
            break;
        }
    }
    // Arrivals are shown together, a few times a second at most under a stream.
    if (!showPending_) {
        showPending_ = true;
        SetTimer(kShowTimer, showIntervalMs_);
    }
}

// The oldest chunk that waits in the link goes to the history (and the log).
bool terminalDialog::takeChunk() {
    chunk_.clear();
    std::int64_t arrived = 0;
    if (!link_->take(chunk_, &arrived)) return false;
    history_.append(chunk_, arrived);
    if (log_) log_->write(chunk_);
    return true;
}

void terminalDialog::showPending() {
    KillTimer(kShowTimer);
    showPending_ = false;
    const auto start = Clock::now();
    // Far behind (a flood, a view just chosen): only the end of the history is shown.
    if (renderer_.position() < renderer_.tailStart(history_, kBoxLines, kBoxChars))
        showAll();
    else
        showNew();
    // Where showing costs much (a slow box, a flood), the window shows less often, so that
    // it spends no more than about a quarter of its time on the box.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    showIntervalMs_ = std::clamp(static_cast<int>(spent.count()) * 3, kShowIntervalMs, kLongestShowIntervalMs);
}

void terminalDialog::showNew() {
    framework::EditBox box(*this, res::IDC_RECEIVE_BOX);
    std::u16string text;
    bool replacesLastLine = false;
    renderer_.render(history_, history_.size(), text, replacesLastLine);
    if (replacesLastLine) box.removeLastLine();
    ui::applyRendering(receiveText, text, replacesLastLine);
    box.append(text);  // the caret follows to the end, even when nothing was added
    keepBoxBound(box);
}

void terminalDialog::keepBoxBound(framework::EditBox& box) {
    const auto [cut, cutBreaks] = ui::excessFront(receiveText, kBoxLines, kBoxChars);
    if (cut == 0) return;
    box.removeAtStart(static_cast<int>(cut), static_cast<int>(cutBreaks));
    receiveText.erase(0, cut);
    box.moveCaretToEnd();
}

void terminalDialog::showAll() {
    renderer_.restartAt(renderer_.tailStart(history_, kBoxLines, kBoxChars));
    std::u16string text;
    bool replacesLastLine = false;
    renderer_.render(history_, history_.size(), text, replacesLastLine);
    receiveText = std::move(text);
    receiveText.erase(0, ui::excessFront(receiveText, kBoxLines, kBoxChars).first);
    framework::EditBox box(*this, res::IDC_RECEIVE_BOX);
    box.setText(receiveText);
    box.moveCaretToEnd();
}

void terminalDialog::setView(ui::ReceiveViewSettings v) {
    renderer_ = ui::ReceiveRenderer(v);
    framework::EditBox(*this, res::IDC_RECEIVE_BOX).setFixedPitch(v.kind == ui::ReceiveViewKind::Hex);
    showAll();
}

std::vector<framework::MenuItem> terminalDialog::receiveMenu() const {
    using Item = framework::MenuItem;
    const ui::ReceiveViewSettings& v = view();
    const bool textView = v.kind == ui::ReceiveViewKind::Text;
    std::vector<framework::MenuItem> items{
        Item::command(ID_VIEW_TEXT, ui::text(res::IDS_VIEW_TEXT), textView),
        Item::command(ID_VIEW_HEX, ui::text(res::IDS_VIEW_HEX), !textView),
        Item::command(ID_VIEW_TIMES, ui::text(res::IDS_VIEW_TIMES), v.timeStamps),
        Item::sub(ui::text(res::IDS_ENCODING), choiceItems(kEncodings, v.encoding)),
        Item::separator(),
        Item::command(ID_COPY, ui::text(res::IDS_COPY)),
        Item::command(ID_SELECT_ALL, ui::text(res::IDS_SELECT_ALL)),
        Item::separator(),
        Item::command(ID_SAVE, ui::text(res::IDS_SAVE_RECEIVED), false, save_ == nullptr),
        Item::command(ID_LOG, ui::text(log_ ? res::IDS_LOG_STOP : res::IDS_LOG_START), log_ != nullptr),
        Item::separator(),
        Item::command(ID_RECONNECT, ui::text(res::IDS_RECONNECT), false, gone_),
        Item::command(ID_AUTO_RECONNECT, ui::text(res::IDS_AUTO_RECONNECT), autoReconnect_),
    };
    if (serial_) {
        items.push_back(Item::separator());
        items.push_back(Item::command(ID_LINE_SETTINGS, ui::text(res::IDS_LINE_SETTINGS)));
    }
    return items;
}

std::vector<framework::MenuItem> terminalDialog::sendMenu() const {
    using Item = framework::MenuItem;
    const ui::SendOptions& o = sendOptions_;
    return {
        Item::sub(ui::text(res::IDS_LINE_BREAK), choiceItems(kLineBreaks, o.lineBreak)),
        Item::command(ID_ENTER_SENDS, ui::text(res::IDS_ENTER_SENDS), o.enterSends),
        Item::command(ID_HEX_SEND, ui::text(res::IDS_HEX_SEND), o.hex),
        Item::command(ID_LOCAL_ECHO, ui::text(res::IDS_LOCAL_ECHO), view().localEcho),
        Item::separator(),
        Item::command(ID_SEND_FILE, ui::text(fileSend_ ? res::IDS_SEND_FILE_STOP : res::IDS_SEND_FILE), false,
                      fileSend_ || (link_ && !gone_)),
        Item::separator(),
        Item::command(ID_SEND_CUT, ui::text(res::IDS_CUT)),
        Item::command(ID_SEND_COPY, ui::text(res::IDS_COPY)),
        Item::command(ID_SEND_PASTE, ui::text(res::IDS_PASTE)),
        Item::command(ID_SEND_SELECT_ALL, ui::text(res::IDS_SELECT_ALL)),
    };
}

void terminalDialog::onSave() {
    if (save_) return;
    int type = 0;
    const std::u16string path = chooseFile(
        *this, res::IDS_SAVE_TITLE,
        {{ui::text(res::IDS_SAVE_TYPE_RAW), u"*.bin"}, {ui::text(res::IDS_SAVE_TYPE_SHOWN), u"*.txt"}},
        type);
    if (path.empty()) return;
    if (log_ && platform::sameFile(path, log_->path())) {  // the log would lose what the save replaces
        framework::AfxMessageBox(res::IDS_FILE_IN_USE);
        return;
    }
    // The save writes what has arrived until now, from a snapshot, on a thread of its own.
    save_ = std::make_unique<ui::HistorySave>(
        history_.snapshot(), path, type == 1 ? ui::HistorySave::Form::Shown : ui::HistorySave::Form::Raw,
        view(), [this] { PostMessage(WM_TERM_SAVE_DONE); });
    saveStarted_ = Clock::now();
    SetTimer(kSaveTimer, 200);
}

void terminalDialog::onSaveDone() {
    if (!save_) return;
    const ui::FileResult result = save_->result();
    save_.reset();
    KillTimer(kSaveTimer);
    showTitle();
    if (result != ui::FileResult::Ok)
        framework::AfxMessageBox(result == ui::FileResult::OpenFailed ? res::IDS_FILE_OPEN_FAILED
                                                                      : res::IDS_SAVE_FAILED);
}

void terminalDialog::onLog() {
    if (log_) {
        log_.reset();
        showTitle();
        return;
    }
    int type = 0;
    const std::u16string path =
        chooseFile(*this, res::IDS_LOG_TITLE, {{ui::text(res::IDS_LOG_TYPE), u"*.log"}}, type);
    if (path.empty()) return;
    if (save_ && platform::sameFile(path, save_->path())) {  // the save would replace the log
        framework::AfxMessageBox(res::IDS_FILE_IN_USE);
        return;
    }
    log_ = ui::ReceiveLog::start(path, [this] { PostMessage(WM_TERM_LOG_FAILED); });
    if (!log_) framework::AfxMessageBox(res::IDS_FILE_OPEN_FAILED);
    showTitle();
}

void terminalDialog::onLogFailed() {
    if (!log_) return;
    log_.reset();
    showTitle();
    framework::AfxMessageBox(res::IDS_LOG_FAILED);
}

void terminalDialog::showTitle() {
    std::u16string title = baseTitle_;
    if (gone_) title += ui::text(res::IDS_TITLE_GONE);
    if (log_) title += ui::text(res::IDS_TITLE_LOGGING);
    auto withPercent = [](int text, double done) {
        return ui::text(text) + u" " + platform::utf8ToUtf16(std::to_string(static_cast<int>(done * 100))) + u"%";
    };
    if (fileSend_) title += withPercent(res::IDS_TITLE_SENDING_FILE, fileSend_->progress());
    if (save_ && Clock::now() - saveStarted_ > kSaveShownAfter) title += withPercent(res::IDS_TITLE_SAVING, save_->progress());
    if (title != GetWindowText()) SetWindowText(title);
}

// The one end of the window, however it ends: the link closes, a save stops (the file
// it was to replace stays as it was), a log writes what it holds, a file send stops.
void terminalDialog::end() {
    closeLinks();
    save_.reset();
    log_.reset();
    fileSend_.reset();
    KillTimer(kFileTimer);
}

// A file goes out a piece at a time (the link's size of piece), with at most the link's
// allowance of it waiting in the link and the system. A cancel (the command again) drops
// what waits in the link, so the line stops within about a piece. The file is sent when
// all of it has left the PC.
void terminalDialog::onSendFile() {
    if (fileSend_) {
        endFileSend(0);
        if (link_) link_->cancelSending();
        return;
    }
    if (!link_ || gone_) return;
    const std::u16string path = chooseFileToSend(*this);
    if (path.empty()) return;
    auto send = std::make_unique<ui::FileSend>(link_->sendPiece(), link_->sendAhead());
    if (!send->open(path)) {
        framework::AfxMessageBox(res::IDS_FILE_OPEN_FAILED);
        return;
    }
    fileSend_ = std::move(send);
    SetTimer(kFileTimer, kFileFeedMs);
    feedFile();
}

void terminalDialog::feedFile() {
    if (!fileSend_) return;
    if (gone_) return endFileSend(res::IDS_FILE_SEND_STOPPED);
    switch (fileSend_->feed(*link_)) {
        case ui::FileSend::Step::More:
            showTitle();
            break;
        case ui::FileSend::Step::Done:
            endFileSend(0);
            break;
        case ui::FileSend::Step::ReadFailed:
            endFileSend(res::IDS_FILE_READ_FAILED);
            break;
        case ui::FileSend::Step::Shrank:
            endFileSend(res::IDS_FILE_SHRANK);
            break;
        case ui::FileSend::Step::NotSent:
            endFileSend(res::IDS_FILE_SEND_STOPPED);
            break;
    }
}

void terminalDialog::endFileSend(int message) {
    fileSend_.reset();
    KillTimer(kFileTimer);
    showTitle();
    if (message != 0) framework::AfxMessageBox(message);
}

void terminalDialog::onTermSendFailed() { framework::AfxMessageBox(res::IDS_SEND_FAILED); }

void terminalDialog::onClearReceived() {
    history_.clear();
    renderer_.restartAt(0);
    receiveText.clear();
    framework::EditBox(*this, res::IDC_RECEIVE_BOX).setText(u"");
}

void terminalDialog::onDisconnect() { OnOK(); }

// However the window ends (切断, Enter, Escape), its link closes with it, and its save and
// log end.
void terminalDialog::OnOK() {
    end();
    CDialog::OnOK();
}

void terminalDialog::OnCancel() {
    end();
    CDialog::OnCancel();
}

void terminalDialog::closeLinks() {
    KillTimer(kReconnectTimer);
    std::unique_ptr<links::Link> reopened;  // closed outside the lock its threads take
    {
        // A link still opening finds no window, and a link opened meanwhile is closed.
        std::lock_guard lock(relay_->mutex);
        relay_->window = nullptr;
        reopened = std::move(relay_->reopened);
    }
    reopened.reset();
    if (link_) link_->close();
}
