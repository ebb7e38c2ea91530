/*
 * Fills two fields from pacing on opening and parses them back on OK, so the caller sets pacing
 * before showing the dialog and reads it afterwards.
 */
#include "ui/terminal/pacing_dialog.h"

#include <optional>
#include <string>

#include "framework/message_box.h"
#include "platform/utf.h"
#include "res/strings.h"

namespace {

constexpr long kLongestPause = 10000;

std::optional<std::chrono::milliseconds> pauseOf(const std::u16string& text) {
    const std::string digits = platform::utf16ToUtf8(text);
    // The length limit comes before std::stol, which throws on a number too large for long; signs
    // and spaces are refused too.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long ms = std::stol(digits);
    // Five digits still let 10001 to 99999 through to here.
    if (ms > kLongestPause) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::u16string textOf(std::chrono::milliseconds ms) { return platform::utf8ToUtf16(std::to_string(ms.count())); }

}  // namespace

pacingDialog::pacingDialog(CDialog* parent) : CDialog(res::IDD_PACING, parent) {
    onCommand(framework::IDOK, [this] { onOk(); });
}

bool pacingDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    framework::EditBox(*this, res::IDC_BYTE_PAUSE).setText(textOf(pacing.afterByte));
    framework::EditBox(*this, res::IDC_LINE_PAUSE).setText(textOf(pacing.afterLine));
    return true;
}

void pacingDialog::onOk() {
    const auto byte = pauseOf(framework::EditBox(*this, res::IDC_BYTE_PAUSE).text());
    const auto line = pauseOf(framework::EditBox(*this, res::IDC_LINE_PAUSE).text());
    // Both are checked before either is stored, so one bad field leaves pacing as it was and the
    // dialog open.
    if (!byte || !line) {
        framework::AfxMessageBox(res::IDS_BAD_PAUSE);
        return;
    }
    pacing = {*byte, *line};
    OnOK();
}
