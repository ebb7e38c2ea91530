/*
 * Asks for a network address, a port and a protocol, and keeps the answer in target. OnInitDialog
 * fills the controls from target, and onOk writes target back only when host and port both pass,
 * so a cancelled or refused entry leaves it as it was.
 */
#include "ui/connect_to_dialog.h"

#include "framework/message_box.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/text.h"

namespace {

// The combo box's index picks from both arrays, so they must keep the same order and the length of
// 3 that OnInitDialog and onOk count on.
constexpr links::Telnet kProtocols[] = {links::Telnet::None, links::Telnet::Plain, links::Telnet::ComPort};
constexpr int kProtocolTexts[] = {res::IDS_PROTOCOL_RAW, res::IDS_PROTOCOL_TELNET, res::IDS_PROTOCOL_RFC2217};

}  // namespace

std::optional<std::string> hostOf(const std::u16string& typed) {
    std::string host = platform::utf16ToUtf8(typed);
    const auto first = host.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    host = host.substr(first, host.find_last_not_of(" \t") - first + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // Unsigned, so that the UTF-8 bytes of a non-ASCII name (0x80 and up) pass; as negative chars
    // they would count as controls.
    for (unsigned char c : host)
        if (c <= ' ' || c == 0x7F) return std::nullopt;
    return host;
}

connectToDialog::connectToDialog(CDialog* parent) : CDialog(res::IDD_CONNECT_TO, parent) {
    onCommand(framework::IDOK, [this] { onOk(); });
}

bool connectToDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    framework::EditBox(*this, res::IDC_CONNECT_HOST).setText(platform::utf8ToUtf16(target.host));
    framework::EditBox(*this, res::IDC_CONNECT_PORT).setText(platform::utf8ToUtf16(std::to_string(target.port)));
    framework::ComboBox protocol(*this, res::IDC_CONNECT_PROTOCOL);
    for (int i = 0; i < 3; ++i) {
        protocol.addString(ui::text(kProtocolTexts[i]));
        if (kProtocols[i] == target.telnet) protocol.setCurrentIndex(i);
    }
    return true;
}

void connectToDialog::onOk() {
    const std::optional<std::string> host = hostOf(framework::EditBox(*this, res::IDC_CONNECT_HOST).text());
    const std::string port = platform::utf16ToUtf8(framework::EditBox(*this, res::IDC_CONNECT_PORT).text());
    // Five digits at most keep stol from throwing on overflow. "99999" gets through here and fails
    // the range test below, as does the 0 that stands for bad text.
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    const long number = digits ? std::stol(port) : 0;
    if (!host || number < 1 || number > 65535) {
        framework::AfxMessageBox(res::IDS_CONNECT_TO_BAD);
        return;
    }
    const int chosen = framework::ComboBox(*this, res::IDC_CONNECT_PROTOCOL).currentIndex();
    target = {*host, static_cast<std::uint16_t>(number), kProtocols[chosen >= 0 && chosen < 3 ? chosen : 0]};
    OnOK();
}
