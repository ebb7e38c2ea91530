/*
 * Runs one bridge that offers the window's connection to another program. Both ways of sharing end
 * in start, which publishes the bridge in bridge_ and gives it to the connection; a non-null
 * bridge_ is what running() reports. The bridge's callback posts a window message, and tasks then
 * takes the queued requests and applies them to the connection, answering through the bridge. A
 * timer carries the modem lines the other way. end undoes all this and must come before the window
 * goes if the user is to see the closing note.
 */
#include "ui/terminal/sharing.h"

#include "framework/message_box.h"
#include "framework/row_view.h"
#include "link/link_messages.h"
#include "platform/ipv4_addresses.h"
#include "platform/pseudo_terminal.h"
#include "platform/utf.h"
#include "res/dialog_templates.h"
#include "res/strings.h"
#include "ui/private_messages.h"
#include "ui/terminal/terminal_ids.h"
#include "ui/text.h"

namespace ui {
namespace {

// How often tick passes on the modem lines; the timer is started just for the COM port protocol on
// a connection that has a line.
constexpr int kModemPollMs = 100;

// ネットワークに公開…: the port, the address to listen on, and the protocol.
class ShareDialog : public framework::CDialog {
  public:
    explicit ShareDialog(CDialog* parent) : CDialog(res::IDD_SHARE, parent) {
        onCommand(framework::IDOK, [this] { onOk(); });
    }
    // Fills the controls when the dialog opens, and is overwritten only once the port has passed
    // its check in onOk.
    Sharing::NetworkChoice choice;

  protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        framework::EditBox(*this, res::IDC_SHARE_PORT).setText(platform::utf8ToUtf16(std::to_string(choice.port)));
        framework::ComboBox address(*this, res::IDC_SHARE_ADDRESS);
        for (const char* a : {"127.0.0.1", "::1", "0.0.0.0"}) address.addString(platform::utf8ToUtf16(a));
        for (const platform::InterfaceAddress& a : platform::listIpv4Addresses()) {
            const auto& b = a.address;
            const std::string text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
                                     "." + std::to_string(b[3]);
            // Loopback is already among the fixed entries above, so it is skipped here to avoid a
            // second one.
            if (text != "127.0.0.1") address.addString(platform::utf8ToUtf16(text));
        }
        address.setEditText(platform::utf8ToUtf16(choice.listen));
        framework::ComboBox protocol(*this, res::IDC_SHARE_PROTOCOL);
        protocol.addString(ui::text(res::IDS_SHARE_RFC2217));
        protocol.addString(ui::text(res::IDS_SHARE_RAW));
        // The index follows the order of the two addString calls: 0 is RFC 2217, 1 is raw.
        protocol.setCurrentIndex(choice.comPort ? 0 : 1);
        return true;
    }

  private:
    void onOk() {
        const std::string port = platform::utf16ToUtf8(framework::EditBox(*this, res::IDC_SHARE_PORT).text());
        // At most five digits, so stol cannot overflow or throw. "99999" passes here and is
        // refused by the range check; an empty or non-numeric text becomes 0 and is refused there
        // too.
        const bool digits =
            !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
        const long number = digits ? std::stol(port) : 0;
        if (number < 1 || number > 65535) {
            framework::AfxMessageBox(res::IDS_SHARE_BAD_PORT);
            return;
        }
        choice.port = static_cast<std::uint16_t>(number);
        choice.listen = platform::utf16ToUtf8(framework::ComboBox(*this, res::IDC_SHARE_ADDRESS).editText());
        // Anything but index 1 counts as RFC 2217, including no selection.
        choice.comPort = framework::ComboBox(*this, res::IDC_SHARE_PROTOCOL).currentIndex() != 1;
        OnOK();
    }
};

bool loopback(const std::string& address) {
    return address.empty() || address == "::1" || address.rfind("127.", 0) == 0;
}

}  // namespace

std::function<std::optional<Sharing::NetworkChoice>(framework::CDialog&)> Sharing::chooseNetwork =
    [](framework::CDialog& parent) -> std::optional<NetworkChoice> {
    ShareDialog dialog(&parent);
    if (dialog.DoModal() != framework::IDOK) return std::nullopt;
    return dialog.choice;
};

void Sharing::shareAsPort(const std::u16string& device) {
    if (running()) return;
    start({.kind = links::Bridge::Kind::PseudoTerminal,
           .folder = platform::pseudoTerminalFolder(),
           .name = platform::pseudoTerminalName(device)});
}

void Sharing::shareOnNetwork() {
    if (running()) return;
    const std::optional<NetworkChoice> choice = chooseNetwork(window_);
    if (!choice) return;
    if (!start({.kind = choice->comPort ? links::Bridge::Kind::ComPort : links::Bridge::Kind::Raw,
                .listen = choice->listen,
                .port = choice->port}))
        return;
    // Anyone who reaches that address reaches the device: said where it is seen.
    if (!loopback(choice->listen)) say(res::IDS_SHARE_OPEN_NETWORK, bridge_->name());
}

bool Sharing::start(links::Bridge::Options options) {
    // A connection that holds no line settings starts from the defaults, so the bridge has
    // something to answer with.
    options.line = connection_.lineHeld().value_or(platform::SerialSettings{});
    options.ownerSends = true;  // in its place among the window's own sends, and before the answer
    asked_ = options.line;
    // Each of these notes is given once per share, so a new share may give them again.
    adapterSaid_ = modemFailedSaid_ = false;
    auto bridge = std::make_shared<links::Bridge>([this] { window_.PostMessage(WM_TERM_SHARE); });
    // The bridge stays in a local until it has started; after a failure bridge_ is still null, and
    // the user can try again.
    if (const int error = bridge->start(options); error != 0) {
        framework::AfxMessageBox(res::IDS_SHARE_FAILED, withReason(res::IDS_SHARE_FAILED, reasonLine(error)));
        return false;
    }
    bridge_ = std::move(bridge);
    connection_.serve(bridge_);
    if (options.kind == links::Bridge::Kind::ComPort && connection_.hasLine())
        window_.SetTimer(kShareTimer, kModemPollMs);
    say(res::IDS_SHARE_STARTED, bridge_->name());
    changed_();
    return true;
}

void Sharing::end() {
    if (!bridge_) return;
    window_.KillTimer(kShareTimer);
    bridge_->close();
    connection_.serve(nullptr);
    // Dropped before changed_ is called, so that titleSuffix already returns nothing when the
    // title is rebuilt.
    bridge_.reset();
    say(res::IDS_SHARE_ENDED);
    changed_();
}

void Sharing::copyName() {
    if (!bridge_) return;
    framework::ClipboardText text;
    text.append(platform::utf8ToUtf16(bridge_->name()));
    framework::RowView(window_, res::IDC_RECEIVE_BOX).putOnClipboard(std::move(text));
}

std::u16string Sharing::titleSuffix() const {
    if (!bridge_) return {};
    return filledIn(text(res::IDS_SHARE_TITLE), u"{name}", platform::utf8ToUtf16(bridge_->name()));
}

void Sharing::say(int id, const std::string& detail) {
    pane_.note(filledIn(text(id), u"{name}", platform::utf8ToUtf16(detail)));
}

void Sharing::tasks() {
    if (!bridge_) return;
    std::vector<links::Bridge::Task> tasks;
    bridge_->take(tasks);
    using T = links::Bridge::Task;
    for (T& t : tasks) {
        switch (t.kind) {
            case T::Sent:
                // Reported whether or not a link is there to take the bytes, and before markSent
                // moves them away. The history gets them only if the link accepted them.
                bridge_->sentByOwner(t.bytes.size());
                if (links::Link* link = connection_.link(); link && link->send(t.bytes).ok())
                    pane_.markSent(std::move(t.bytes));
                break;
            case T::Line:
                if (connection_.hasLine()) {
                    if (!connection_.setLine(t.line)) say(res::IDS_SHARE_LINE_REFUSED, platform::lineText(t.line));
                    // The answer is what the port really holds, so after a refusal the program
                    // learns the settings still in force. The requested ones stand in if none can
                    // be read.
                    bridge_->lineHeld(connection_.lineHeld().value_or(t.line));
                } else {
                    // Settings that are not valid leave asked_ alone, and the program is then
                    // answered with the last valid ones.
                    if (platform::isValid(t.line)) asked_ = t.line;
                    if (!adapterSaid_) say(res::IDS_SHARE_LINE_ON_ADAPTER, platform::lineText(t.line));
                    adapterSaid_ = true;
                    bridge_->lineHeld(asked_);
                }
                break;
            case T::Dtr:
            case T::Rts:
            case T::Break: {
                if (!connection_.hasLine()) break;  // an adapter's lines are its own
                const bool done = t.kind == T::Break
                                      ? connection_.setBreak(t.on)
                                      : connection_.setOutput(t.kind == T::Dtr ? platform::kDtr : platform::kRts, t.on);
                // One note covers all three kinds: after a failed DTR, a failed RTS or break stays
                // silent until the next share.
                if (!done && !modemFailedSaid_)
                    say(res::IDS_SHARE_MODEM_FAILED, t.kind == T::Dtr ? "DTR" : t.kind == T::Rts ? "RTS" : "break");
                modemFailedSaid_ = modemFailedSaid_ || !done;
                break;
            }
            case T::PurgeToDevice:
                if (links::Link* link = connection_.link()) link->cancelSending();
                break;
            case T::Note:
                say(t.note, t.detail);
                break;
        }
    }
}

void Sharing::tick() {
    // Does nothing while no program is connected; modem lines that cannot be read are passed on as
    // 0.
    if (bridge_ && bridge_->connected()) bridge_->modemLines(connection_.modemLines().value_or(0));
}

}  // namespace ui
