/*
 * Edits the serial settings in a modal window. OnInitDialog fills the combo boxes in the order of
 * the enums, and onOk turns each chosen index back into a value by its position. settings is
 * replaced only when the speed parses and the whole passes isValid; a refused entry leaves the
 * window open and the old settings intact.
 */
#include "line_settings_dialog.h"

#include <string>

#include "framework/message_box.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "text.h"

namespace {

using platform::FlowControl;
using platform::Parity;
using platform::StopBits;

// Parity's numeric values index this list: its order must follow the enum, since onOk casts the
// index straight back.
constexpr int kParityTexts[] = {res::IDS_PARITY_NONE, res::IDS_PARITY_ODD, res::IDS_PARITY_EVEN, res::IDS_PARITY_MARK,
                                res::IDS_PARITY_SPACE};
// In FlowControl's order, for the same reason; the first entry borrows parity's text for none.
constexpr int kFlowTexts[] = {res::IDS_PARITY_NONE, res::IDS_FLOW_RTS_CTS, res::IDS_FLOW_XON_XOFF};
constexpr const char16_t* kStopTexts[] = {u"1", u"1.5", u"2"};

std::u16string number(std::uint32_t n) { return platform::utf8ToUtf16(std::to_string(n)); }

}  // namespace

lineSettingsDialog::lineSettingsDialog(CDialog* parent) : CDialog(res::IDD_LINE_SETTINGS, parent) {
    onCommand(framework::IDOK, [this] { onOk(); });
}

bool lineSettingsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    framework::ComboBox speed(*this, res::IDC_SPEED_BOX);
    for (std::uint32_t s : platform::kUsualSpeeds) speed.addString(number(s));
    speed.setEditText(number(settings.baud));
    framework::ComboBox bits(*this, res::IDC_DATA_BITS_BOX);
    for (int b = 5; b <= 8; ++b) bits.addString(number(static_cast<std::uint32_t>(b)));
    // Index 0 stands for 5 bits, so 8 data bits select index 3, and onOk adds the 5 back.
    bits.setCurrentIndex(settings.dataBits - 5);
    framework::ComboBox parity(*this, res::IDC_PARITY_BOX);
    for (int text : kParityTexts) parity.addString(ui::text(text));
    parity.setCurrentIndex(static_cast<int>(settings.parity.value_or(Parity::None)));
    framework::ComboBox stop(*this, res::IDC_STOP_BITS_BOX);
    for (const char16_t* text : kStopTexts) stop.addString(text);
    stop.setCurrentIndex(static_cast<int>(settings.stopBits));
    framework::ComboBox flow(*this, res::IDC_FLOW_BOX);
    for (int text : kFlowTexts) flow.addString(ui::text(text));
    flow.setCurrentIndex(static_cast<int>(settings.flow));
    return true;
}

void lineSettingsDialog::onOk() {
    // A copy of the old settings, so that an unset parity, and whatever else the window does not
    // change, carries over.
    platform::SerialSettings chosen = settings;
    const std::optional<std::uint32_t> speed =
        platform::parseSpeed(framework::ComboBox(*this, res::IDC_SPEED_BOX).editText());
    if (!speed) {
        framework::AfxMessageBox(res::IDS_BAD_SPEED);
        return;
    }
    chosen.baud = *speed;
    chosen.dataBits = 5 + framework::ComboBox(*this, res::IDC_DATA_BITS_BOX).currentIndex();
    const auto parity = static_cast<Parity>(framework::ComboBox(*this, res::IDC_PARITY_BOX).currentIndex());
    // A parity left as it was shown stays as it was: unset keeps the port's own scheme.
    if (parity != settings.parity.value_or(Parity::None)) chosen.parity = parity;
    chosen.stopBits = static_cast<StopBits>(framework::ComboBox(*this, res::IDC_STOP_BITS_BOX).currentIndex());
    chosen.flow = static_cast<FlowControl>(framework::ComboBox(*this, res::IDC_FLOW_BOX).currentIndex());
    if (!platform::isValid(chosen)) {
        framework::AfxMessageBox(res::IDS_BAD_FRAMING);
        return;
    }
    settings = chosen;
    OnOK();
}
