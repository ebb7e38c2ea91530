#include "ui/terminal/terminal_dialog.h"

#include "framework/message_box.h"
#include "link/link_messages.h"
#include "link/tcp_link.h"
#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/end_question.h"
#include "ui/private_messages.h"
#include "ui/terminal/macro_dialog.h"
#include "ui/terminal/macros.h"
#include "ui/end_question.h"
#include "ui/terminal/device_keys.h"
#include "ui/terminal/pacing_dialog.h"
#include "ui/terminal/send_history.h"
#include "ui/terminal/terminal_menus.h"
#include "ui/text.h"

namespace {

// The title that says what the window is connected to.
std::u16string titleOf(const ui::LinkTarget& target) {
    const int kind = std::holds_alternative<ui::SerialTarget>(target) ? res::IDS_TITLE_SERIAL : res::IDS_TITLE_TCP;
    return ui::text(kind) + u" " + ui::deviceOf(target);
}

}  // namespace

terminalDialog::terminalDialog(CDialog* parent, ui::LinkTarget target)
    : CDialog(res::IDD_TERMINAL, parent), target_(std::move(target)) {
    // The window grows: the receive box takes the room, the send box the width, the
    // buttons keep their place at the right.
    anchor(res::IDC_RECEIVE_BOX, kLeft | kTop | kRight | kBottom);
    anchor(res::IDC_SEND_BOX, kLeft | kTop | kRight);
    for (int button : {res::IDC_SEND, res::IDC_CLEAR_RECEIVED, res::IDC_DISCONNECT}) anchor(button, kTop | kRight);
    // The macros' buttons show under the send box, in room of their own.
    band(ui::MacroSender::kButtonBand,
         std::vector<int>(ui::MacroSender::kButtons.begin(), ui::MacroSender::kButtons.end()));
    // The find bar stays under the receive view.
    for (int item :
         {res::IDC_FIND_TEXT, res::IDC_FIND_PREVIOUS, res::IDC_FIND_NEXT, res::IDC_FIND_COUNT, res::IDC_FIND_CASE,
          res::IDC_FIND_HEX, res::IDC_FIND_FILTER, res::IDC_TRANSFER_TEXT, res::IDC_TRANSFER_CANCEL})
        anchor(item, kLeft | kBottom);

    onCommand(res::IDC_SEND, [this] { onSend(); });
    onCommand(res::IDC_CLEAR_RECEIVED, [this] {
        pane_.clear();
        findBar_.historyCleared();
        files_.historyCleared();
    });
    onCommand(res::IDC_DISCONNECT, [this] {
        if (transfers_.running() && !ui::askToEnd(*this, res::IDS_CLOSE_TRANSFER)) return;
        OnOK();
    });

    // The connection.
    onMessage(WM_TERM_RECEIVED, [this] { connection_.takeArrivals(); });
    onTimer(ui::kTakeTimer, [this] { connection_.takeArrivals(); });
    onMessage(WM_TERM_SEND_FAILED, [] { framework::AfxMessageBox(res::IDS_SEND_FAILED); });
    onMessage(WM_TERM_REPLIES_DROPPED, [] { framework::AfxMessageBox(res::IDS_REPLIES_DROPPED); });
    onMessage(WM_TERM_LINK_LOST, [this] { connection_.linkLost(); });
    onMessage(WM_TERM_RECONNECTED, [this] { connection_.reconnectedOnThread(); });
    onTimer(ui::kReconnectTimer, [this] { connection_.reconnect(ui::Connection::Cause::ByItself); });
    onCommand(ID_RECONNECT, [this] { connection_.reconnect(ui::Connection::Cause::ByUser); });
    onCommand(ID_AUTO_RECONNECT, [this] { toggleAutoReconnect(); });
    onCommand(ID_LINE_SETTINGS, [this] {
        connection_.changeLine();
        if (modem_.shown()) modem_.poll();  // RTS may have become the flow control's
    });
    // A serial window's modem lines and break.
    onCommand(ID_MODEM_LINES, [this] { modem_.toggle(); });
    onTimer(ui::kModemTimer, [this] { modem_.poll(); });
    onCommand(res::IDC_DTR, [this] { modem_.toggled(platform::kDtr); });
    onCommand(res::IDC_RTS, [this] { modem_.toggled(platform::kRts); });
    onCommand(ID_SEND_BREAK, [this] { modem_.sendBreak(); });
    onTimer(ui::kBreakTimer, [this] { modem_.breakTick(); });
    // The link served to other programs.
    // (Not while a file transfer holds the link's bytes.)
    onCommand(ID_SHARE_AS_PORT, [this] {
        if (transfers_.running()) return framework::AfxMessageBox(res::IDS_TRANSFER_BUSY);
        sharing_.shareAsPort(device_);
    });
    onCommand(ID_SHARE_ON_NETWORK, [this] {
        if (transfers_.running()) return framework::AfxMessageBox(res::IDS_TRANSFER_BUSY);
        sharing_.shareOnNetwork();
    });
    onCommand(ID_SHARE_END, [this] { sharing_.end(); });
    onCommand(ID_SHARE_COPY_NAME, [this] { sharing_.copyName(); });
    onMessage(WM_TERM_SHARE, [this] { sharing_.tasks(); });
    onTimer(ui::kShareTimer, [this] { sharing_.tick(); });
    // Files by protocol, either way.
    for (int p = 0; p < 4; ++p) {
        const auto protocol = static_cast<transfer::Protocol>(p);
        onCommand(ID_SEND_BY_FIRST + p, [this, protocol] {
            if (sharing_.running()) return framework::AfxMessageBox(res::IDS_TRANSFER_BUSY);
            transfers_.send(protocol);
        });
        onCommand(ID_RECEIVE_BY_FIRST + p, [this, protocol] {
            if (sharing_.running()) return framework::AfxMessageBox(res::IDS_TRANSFER_BUSY);
            transfers_.receive(protocol);
        });
    }
    onMessage(WM_TERM_TRANSFER, [this] { transfers_.pump(); });
    onTimer(ui::kTransferTimer, [this] { transfers_.pump(); });
    onMessage(WM_TERM_TRANSFER_OFFER, [this] {
        if (sharing_.running()) return transfers_.dropOffer();
        transfers_.offered();
    });
    onCommand(res::IDC_TRANSFER_CANCEL, [this] {
        if (transfers_.running()) return transfers_.cancel();
        if (fileSender_.running()) fileSender_.startOrCancel();  // the raw send's 中止
    });

    // The receive pane.
    onTimer(ui::kShowTimer, [this] {
        pane_.showPending();
        answerScreen();
    });
    onContextMenu(res::IDC_RECEIVE_BOX, [this] {
        return ui::receiveMenu({.view = pane_.view(),
                                .saving = files_.saving(),
                                .logging = files_.logging(),
                                .lost = connection_.lost(),
                                .autoReconnect = connection_.autoReconnect(),
                                .hasLine = connection_.hasLine(),
                                .modemLines = modem_.shown(),
                                .canBreak = connection_.isOpen() && !modem_.breaking(),
                                .macroButtons = macros_.buttonsShown(),
                                .screen = pane_.showsScreen(),
                                .directInput = directInput_,
                                .backspaceBs = backspaceBs_,
                                .sharing = sharing_.running(),
                                .canShareAsPort = platform::pseudoTerminalsExist()});
    });
    auto withView = [this](auto change) {
        return [this, change] {
            ui::ReceiveViewSettings v = pane_.view();
            change(v);
            pane_.setView(v);
            findBar_.changed();  // the text in the view's encoding, the marks in the view's rows
        };
    };
    onCommand(ID_VIEW_TEXT, withView([](ui::ReceiveViewSettings& v) { v.kind = ui::ReceiveViewKind::Text; }));
    onCommand(ID_VIEW_HEX, withView([](ui::ReceiveViewSettings& v) { v.kind = ui::ReceiveViewKind::Hex; }));
    onCommand(ID_VIEW_TIMES, withView([](ui::ReceiveViewSettings& v) { v.timeStamps = !v.timeStamps; }));
    onCommand(ID_SCREEN, [this] {
        pane_.showScreen(!pane_.showsScreen());
        keysToDevice();
        answerScreen();
    });
    onKey(framework::Key::T, framework::kCtrl | framework::kShift, [this] { return command(ID_SCREEN), true; });
    onCommand(ID_DIRECT_INPUT, [this] {
        directInput_ = !directInput_;
        keysToDevice();
    });
    onCommand(ID_BACKSPACE_BS, [this] { backspaceBs_ = !backspaceBs_; });
    onCommand(ID_PASTE_TO_DEVICE, [this] { pasteToDevice(); });
    onCommand(ID_FONT, [this] {
        framework::RowView view(*this, res::IDC_RECEIVE_BOX);
        if (const std::optional<framework::RowFont> font = chooseFont(*this, view.rowFont())) view.setRowFont(*font);
    });
    onCommand(ID_VIEW_ESCAPES, withView([](ui::ReceiveViewSettings& v) {
                  v.escapes = !v.escapes;
                  v.kind = ui::ReceiveViewKind::Text;
              }));
    for (const auto& [command, text, encoding] : ui::kEncodings)
        onCommand(command, withView([encoding](ui::ReceiveViewSettings& v) {
                      v.encoding = encoding;
                      v.kind = ui::ReceiveViewKind::Text;
                  }));
    onCommand(ID_LOCAL_ECHO, withView([](ui::ReceiveViewSettings& v) { v.localEcho = !v.localEcho; }));
    onCommand(ID_COPY, [this] { pane_.copy(); });
    onCommand(ID_SELECT_ALL, [this] { pane_.selectAll(); });
    onCommand(ID_RECEIVE_RESIZED, [this] { pane_.fitToView(); });

    // The find bar.
    onCommand(ID_FIND, [this] { findBar_.open(); });
    onKey(framework::Key::F, framework::kCtrl, [this] { return findBar_.open(), true; });
    onCommand(ID_FIND_NEXT, [this] { findBar_.find(true); });
    onCommand(res::IDC_FIND_NEXT, [this] { findBar_.find(true); });
    onCommand(res::IDC_FIND_PREVIOUS, [this] { findBar_.find(false); });
    onKey(framework::Key::F3, framework::kShift, [this] { return findBar_.find(false), true; });
    // Escape closes the find bar; in the send box it does nothing (it would lose what was
    // typed); while a file transfer runs it is its 中止; elsewhere it ends the window,
    // asking first when the history is not kept.
    onKey(framework::Key::Escape, 0, [this] {
        if (findBar_.close() || HasFocus(res::IDC_SEND_BOX)) return true;
        if (transfers_.running() || fileSender_.running()) return command(res::IDC_TRANSFER_CANCEL), true;
        if (mayEndByKey()) OnCancel();
        return true;
    });
    // Enter where no control takes it ends the window the same way.
    onCommand(framework::IDOK, [this] {
        if (mayEndByKey()) OnOK();
    });
    onTextChange(res::IDC_FIND_TEXT, [this] { findBar_.changed(); });
    onCommand(res::IDC_FIND_CASE, [this] { findBar_.changed(); });
    onCommand(res::IDC_FIND_HEX, [this] { findBar_.changed(); });
    onCommand(res::IDC_FIND_FILTER, [this] { findBar_.toggleFilter(); });
    onMessage(WM_TERM_FOUND, [this] { findBar_.found(); });
    onTimer(ui::kFilterTimer, [this] { pane_.filterMore(); });
    onTimer(ui::kCopyTimer, [this] { pane_.copyMore(); });

    // The save and the log.
    onCommand(ID_SAVE, [this] { files_.save(pane_.history(), pane_.view(), pane_.rows().hexBytes()); });
    onMessage(WM_TERM_SAVE_DONE, [this] { files_.saveDone(); });
    onTimer(ui::kSaveTimer, [this] { showTitle(); });
    onCommand(ID_LOG, [this] { files_.toggleLog(); });
    onMessage(WM_TERM_LOG_FAILED, [this] { files_.logFailed(); });

    // The file send.
    onCommand(ID_SEND_FILE, [this] { fileSender_.startOrCancel(); });
    onTimer(ui::kFileTimer, [this] { fileSender_.feed(); });

    // The send box.
    onContextMenu(res::IDC_SEND_BOX, [this] {
        const auto& sends = ui::sendHistory().sends();
        const bool paced = connection_.pacing() != links::SendQueue::Pacing{};
        // The newest that the menu shows, and no more.
        const std::size_t shown = std::min<std::size_t>(sends.size(), ID_SEND_RECENT_LAST - ID_SEND_RECENT_FIRST + 1);
        return ui::sendMenu(
            {.options = sendOptions_,
             .localEcho = pane_.view().localEcho,
             .sendingFile = fileSender_.running(),
             .canSendFile = connection_.isOpen() && !transfers_.running(),
             .paced = paced,
             .recentSends = std::vector<std::u16string>(sends.rbegin(), sends.rbegin() + static_cast<long>(shown))});
    });
    // The macros: F1 to F12 (F3 finds the next match while the find bar is open, and where
    // no macro is on it), and their file.
    static constexpr framework::Key kMacroKeys[ui::kMacroKeys] = {
        framework::Key::F1, framework::Key::F2,  framework::Key::F3,  framework::Key::F4,
        framework::Key::F5, framework::Key::F6,  framework::Key::F7,  framework::Key::F8,
        framework::Key::F9, framework::Key::F10, framework::Key::F11, framework::Key::F12};
    for (int k = 0; k < ui::kMacroKeys; ++k)
        if (kMacroKeys[k] != framework::Key::F3) onKey(kMacroKeys[k], 0, [this, k] { return onMacroKey(k); });
    onKey(framework::Key::F3, 0, [this] {
        if (findBar_.isOpen() || !ui::defined(ui::macros()[2])) return findBar_.find(true), true;
        return onMacroKey(2);
    });
    // Pauses between what is sent (the box, macros, files alike: the link makes them).
    onCommand(ID_PACING, [this] {
        pacingDialog dialog(this);
        dialog.pacing = connection_.pacing();
        if (dialog.DoModal() == framework::IDOK) connection_.setPacing(dialog.pacing);
    });
    onTimer(ui::kRepeatTimer, [this] { macros_.repeatTick(); });
    onCommand(ID_MACRO_BUTTONS, [this] { macros_.toggleButtons(); });
    for (int k = 0; k < ui::kMacroKeys; ++k) onCommand(ui::MacroSender::kButtons[k], [this, k] { onMacroKey(k); });
    onCommand(ID_MACRO_WINDOW, [this] {
        macroDialog dialog(this);
        dialog.macros = ui::macros();
        if (dialog.DoModal() == framework::IDOK) ui::setMacros(dialog.macros);
    });
    onCommand(ID_MACROS_LOAD, [this] {
        if (const std::u16string path = ui::chooseMacroFile(*this, false); !path.empty())
            ui::showMacroFileProblem(ui::loadMacros(path));
    });
    onCommand(ID_MACROS_SAVE, [this] {
        if (const std::u16string path = ui::chooseMacroFile(*this, true); !path.empty())
            ui::showMacroFileProblem(ui::saveMacros(path));
    });
    // The send history: Ctrl+↑ and Ctrl+↓ in the send box, and the menu's recent sends.
    onKey(framework::Key::Up, framework::kCtrl, [this] { return recallSend(true); });
    onKey(framework::Key::Down, framework::kCtrl, [this] { return recallSend(false); });
    for (int id = ID_SEND_RECENT_FIRST; id <= ID_SEND_RECENT_LAST; ++id)
        onCommand(id, [this, newest = id - ID_SEND_RECENT_FIRST] {
            const auto& sends = ui::sendHistory().sends();
            if (std::size_t(newest) >= sends.size()) return;
            showInSendBox(sends[sends.size() - 1 - newest]);
            sendWalk_.end();
        });
    for (const auto& [command, text, lineBreak] : ui::kLineBreaks)
        onCommand(command, [this, lineBreak] { sendOptions_.lineBreak = lineBreak; });
    onCommand(ID_ENTER_SENDS, [this] {
        sendOptions_.enterSends = !sendOptions_.enterSends;
        framework::EditBox(*this, res::IDC_SEND_BOX).setReturnCommand(sendOptions_.enterSends ? ID_SEND_LINE : 0);
    });
    onCommand(ID_SEND_LINE, [this] { onSend(true); });
    onCommand(ID_HEX_SEND, [this] { sendOptions_.hex = !sendOptions_.hex; });
    onCommand(ID_SEND_CUT, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).cut(); });
    onCommand(ID_SEND_COPY, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).copy(); });
    onCommand(ID_SEND_PASTE, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).paste(); });
    onCommand(ID_SEND_SELECT_ALL, [this] { framework::EditBox(*this, res::IDC_SEND_BOX).selectAll(); });
}

terminalDialog::~terminalDialog() { end(); }

bool terminalDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetProgramIcon();  // a window of its own on the taskbar, as the main window
    pane_.attach(ID_COPY, ID_RECEIVE_RESIZED);
    framework::EditBox(*this, res::IDC_FIND_TEXT).setReturnCommand(ID_FIND_NEXT);
    // Text goes into the send box without input-method composition.
    framework::EditBox(*this, res::IDC_SEND_BOX).setInputMethodEnabled(false);

    device_ = ui::deviceOf(target_);
    baseTitle_ = titleOf(target_);
    SetWindowText(baseTitle_);
    // A TCP device is connected on a thread: the window shows meanwhile, saying so, and
    // 切断 cancels.
    const std::optional<links::LinkResult> opened = connection_.open(target_);
    if (opened && !opened->ok()) {
        framework::AfxMessageBox(linkMessage(*opened), linkMessageText(*opened));
        EndDialog(framework::IDCANCEL);
        return true;
    }
    showTitle();
    GotoDlgCtrl(res::IDC_SEND_BOX);  // typing goes to the device from the start
    return false;
}

bool terminalDialog::mayEndByKey() {
    if (transfers_.running()) return ui::askToEnd(*this, res::IDS_CLOSE_TRANSFER);
    if (files_.keepsAll() || pane_.history().size() == 0) return true;
    return ui::askToEnd(*this, res::IDS_CLOSE_UNSAVED);
}

void terminalDialog::DoDataExchange(framework::DataExchange& dx) { dx.text(res::IDC_SEND_BOX, sendText); }

// Arrivals go to the history (and the log), and past the automatic replies.
void terminalDialog::received(std::string_view whole, std::int64_t arrived) {
    // A file transfer's bytes are its own: its row stands for them.
    const std::string_view chunk = whole.substr(0, transfers_.beforeHistory(whole));
    if (chunk.empty()) return;
    pane_.append(chunk, arrived);
    files_.received(chunk);
    macros_.received(chunk);
}

void terminalDialog::linkLost() {
    macros_.stopRepeat();
    transfers_.linkLost();
    pane_.mark(history::ReceiveHistory::Event::LinkLost);
    showTitle();
}

void terminalDialog::opened(const links::LinkResult& result) {
    if (result.ok()) return showTitle();
    framework::AfxMessageBox(linkMessage(result), linkMessageText(result));
    OnCancel();
}

void terminalDialog::reconnected() {
    pane_.mark(history::ReceiveHistory::Event::Reconnected);
    showTitle();
}

// With reconnection on, the history shows the moments the link was lost and reconnected.
void terminalDialog::toggleAutoReconnect() {
    ui::ReceiveViewSettings v = pane_.view();
    v.markers = !connection_.autoReconnect();
    pane_.setView(v);
    connection_.setAutoReconnect(v.markers);
}

void terminalDialog::onSend(bool addLineBreak) {
    if (fileSender_.running()) {  // the text stays, to be sent after the file
        framework::AfxMessageBox(res::IDS_FILE_SENDING);
        return;
    }
    if (!connection_.link()) return;
    UpdateData(true);
    // In the encoding the view shows when the user has chosen one. A link that is gone
    // sends nothing (a pulled port's writes may never end): the send fails as on a link
    // that has ended.
    ui::SendOutcome outcome;
    const bool somethingToSend = !sendText.empty() || (addLineBreak && !sendOptions_.hex);
    if (connection_.lost() && somethingToSend)
        outcome = {ui::SendOutcome::Kind::Failed, {}, {links::LinkStatus::NotOpen}};
    else
        outcome = ui::sendBoxText(*connection_.link(), sendText, addLineBreak, sendOptions_, pane_.view().encoding,
                                  pane_.view().localEcho);
    switch (outcome.kind) {
        case ui::SendOutcome::Kind::Nothing:
            return;
        case ui::SendOutcome::Kind::NotHex:  // the text stays to be mended
            framework::AfxMessageBox(res::IDS_NOT_HEX);
            return;
        case ui::SendOutcome::Kind::Failed:
            framework::AfxMessageBox(linkMessage(outcome.failure), linkMessageText(outcome.failure));
            break;
        case ui::SendOutcome::Kind::Sent:
            if (pane_.view().localEcho) pane_.markSent(outcome.sent);
            break;
    }
    ui::sendHistory().remember(sendText);
    sendWalk_.end();
    sendText.clear();
    UpdateData(false);
    pane_.followEnd();
}

void terminalDialog::keysToDevice() {
    framework::RowView view(*this, res::IDC_RECEIVE_BOX);
    if (pane_.showsScreen() || directInput_) {
        view.setKeySink([this](const framework::KeyPress& k) { return deviceKey(k); });
        GotoDlgCtrl(res::IDC_RECEIVE_BOX);
    } else {
        view.setKeySink({});
    }
}

bool terminalDialog::deviceKey(const framework::KeyPress& k) {
    switch (ui::windowKey(k, pane_.showsScreen())) {
        case ui::WindowKey::Copy:
            command(ID_COPY);
            return true;
        case ui::WindowKey::Paste:
            pasteToDevice();
            return true;
        case ui::WindowKey::Screen:
        case ui::WindowKey::LeaveScreen:
            command(ID_SCREEN);
            return true;
        case ui::WindowKey::None:
            break;
    }
    vt::KeyModes modes;
    if (pane_.showsScreen()) modes = {pane_.screen()->applicationCursor(), pane_.screen()->applicationKeypad()};
    std::string bytes = ui::deviceKeyBytes(k, modes, pane_.view().encoding, backspaceBs_);
    if (bytes.empty()) return false;
    sendToDevice(std::move(bytes));
    return true;
}

void terminalDialog::pasteToDevice() {
    const std::u16string text = framework::clipboardText();
    if (text.empty()) return;
    constexpr std::size_t kLinesWithoutAsking = 5;
    if (const std::size_t lines = ui::pasteLines(text); lines > kLinesWithoutAsking && !ui::askToPaste(*this, lines))
        return;
    sendToDevice(ui::pasteBytes(text, pane_.view().encoding, pane_.showsScreen() && pane_.screen()->bracketedPaste()));
}

// Through the send queue, as the send box sends (its pacing applies), and shown with the
// local echo.
void terminalDialog::sendToDevice(std::string bytes) {
    if (!connection_.link() || connection_.lost() || fileSender_.running()) return;
    if (!connection_.link()->send(bytes).ok()) return;
    if (pane_.view().localEcho) pane_.markSent(std::move(bytes));
}

void terminalDialog::answerScreen() {
    std::string replies = pane_.takeScreenReplies();
    if (!replies.empty() && connection_.link() && !connection_.lost()) connection_.link()->send(std::move(replies));
}

// A macro's key (0 is F1): not taken when no macro is on it.
bool terminalDialog::onMacroKey(int key) {
    if (!ui::defined(ui::macros()[key])) return false;
    if (fileSender_.running()) {  // as for the send box
        framework::AfxMessageBox(res::IDS_FILE_SENDING);
        return true;
    }
    return macros_.key(key);
}

// Ctrl+↑ (older) or Ctrl+↓ in the send box: the send history instead of the box's text.
bool terminalDialog::recallSend(bool older) {
    if (!HasFocus(res::IDC_SEND_BOX)) return false;
    framework::EditBox box(*this, res::IDC_SEND_BOX);
    if (const std::u16string* text = older ? sendWalk_.older(box.text()) : sendWalk_.newer()) showInSendBox(*text);
    return true;
}

void terminalDialog::showInSendBox(const std::u16string& text) {
    framework::EditBox box(*this, res::IDC_SEND_BOX);
    box.setText(text);
    box.moveCaretToEnd();
    GotoDlgCtrl(res::IDC_SEND_BOX);
    box.setCaret(static_cast<int>(text.size()));
}

void terminalDialog::showTitle() {
    std::u16string title = baseTitle_;
    if (connecting()) title += ui::text(res::IDS_TITLE_CONNECTING);
    if (connection_.lost()) title += ui::text(res::IDS_TITLE_LOST);
    title += files_.titleSuffix();
    title += fileSender_.titleSuffix();
    title += macros_.titleSuffix();
    title += sharing_.titleSuffix();
    title += transfers_.titleSuffix();
    if (title != GetWindowText()) SetWindowText(title);
}

// The one end of the window, however it ends (切断, Enter, Escape, its destruction): the
// link closes, a save stops (the file it was to replace stays as it was), a log writes
// what it holds, a file send stops.
void terminalDialog::end() {
    macros_.stopRepeat();
    modem_.end();
    sharing_.end();
    transfers_.end();
    connection_.close();
    files_.end();
    fileSender_.end();
}

void terminalDialog::OnOK() {
    end();
    CDialog::OnOK();
}

void terminalDialog::OnCancel() {
    end();
    CDialog::OnCancel();
}
