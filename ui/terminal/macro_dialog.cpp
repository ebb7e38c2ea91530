/*
 * Fills a window's rows from a set of macros and reply rules, and on OK reads the rows back,
 * checks them and replaces the set as a whole. The caller puts its macros into the dialog before
 * showing it and reads them from the same member afterwards. Opening and reading walk the same
 * control ids, a base id plus the row's index, so the ids of each column must be consecutive. Two
 * free-standing helpers choose a macro file's path and show what was wrong with one.
 */
#include "ui/terminal/macro_dialog.h"

#include <optional>
#include <string>

#include "framework/message_box.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/text.h"

namespace {

using framework::EditBox;
using Reason = ui::MacroFileError::Reason;

// A repeat's period: empty is none (0); otherwise a whole number of ms from 10 on.
std::optional<int> periodOf(const std::u16string& text) {
    // Empty is handled here because parseRepeatMs refuses it: "" gives 0, "10" gives 10, while
    // "9", "0" and "1s" give no value.
    return text.empty() ? std::optional<int>(0) : ui::parseRepeatMs(text);
}

std::u16string reasonText(Reason why) {
    // Two texts suffice because bodyProblem yields only NotHex or BadEscape; another reason passed
    // here would read as a bad escape.
    return ui::text(why == Reason::NotHex ? res::IDS_MACRO_NOT_HEX : res::IDS_MACRO_BAD_ESCAPE);
}

}  // namespace

namespace ui {

std::function<std::u16string(framework::CDialog&, bool)> chooseMacroFile = [](framework::CDialog& owner, bool save) {
    const std::u16string title = ui::text(save ? res::IDS_MACROS_SAVE : res::IDS_MACROS_LOAD);
    if (!save) return framework::openFileName(owner, title);
    int type = 0;
    return framework::saveFileName(owner, title, u"macros.txt", {{ui::text(res::IDS_MACRO_FILE_TYPE), u"*.txt"}}, type);
};

void showMacroFileProblem(const std::optional<MacroFileProblem>& problem) {
    if (problem) framework::AfxMessageBox(problem->message, problem->text);
}

}  // namespace ui

macroDialog::macroDialog(CDialog* parent) : CDialog(res::IDD_MACROS, parent) {
    // OnOK is reached only through onOk, once every row has passed, so a refused row leaves the
    // window open.
    onCommand(framework::IDOK, [this] { onOk(); });
}

bool macroDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int k = 0; k < res::kMacroRows; ++k) {
        const ui::Macro& m = macros[k];
        EditBox(*this, res::IDC_MACRO_NAME + k).setText(m.name);
        CheckDlgButton(res::IDC_MACRO_HEX + k, m.hex);
        CheckDlgButton(res::IDC_MACRO_BREAK + k, m.lineBreak);
        EditBox(*this, res::IDC_MACRO_BODY + k).setText(m.body);
        // No repeat is shown as an empty field, not "0", which periodOf would refuse when an
        // untouched row is read back.
        EditBox(*this, res::IDC_MACRO_REPEAT + k)
            .setText(m.repeatMs > 0 ? platform::utf8ToUtf16(std::to_string(m.repeatMs)) : u"");
    }
    // There may be fewer rules than rows, or more: rows without a rule are left unfilled, and
    // rules past the last row are not shown.
    for (int r = 0; r < res::kReplyRows && r < int(macros.replies.size()); ++r) {
        const ui::AutoReply& rule = macros.replies[r];
        CheckDlgButton(res::IDC_REPLY_ON + r, rule.on);
        CheckDlgButton(res::IDC_REPLY_PATTERN_HEX + r, rule.patternHex);
        EditBox(*this, res::IDC_REPLY_PATTERN + r).setText(rule.pattern);
        CheckDlgButton(res::IDC_REPLY_HEX + r, rule.reply.hex);
        CheckDlgButton(res::IDC_REPLY_BREAK + r, rule.reply.lineBreak);
        EditBox(*this, res::IDC_REPLY_BODY + r).setText(rule.reply.body);
    }
    return true;
}

void macroDialog::onOk() {
    // Says which row cannot be used and why, and gives that field the keyboard.
    const auto refuse = [this](const std::u16string& row, const std::u16string& why, int field) {
        std::u16string message = ui::filledIn(ui::text(res::IDS_MACRO_ROW_BAD), u"{line}", row);
        framework::AfxMessageBox(res::IDS_MACRO_ROW_BAD, ui::filledIn(message, u"{why}", why));
        GotoDlgCtrl(field);
    };
    // Rows are gathered apart from macros, so returning at the first bad row leaves the old set
    // untouched.
    ui::Macros chosen;
    for (int k = 0; k < res::kMacroRows; ++k) {
        ui::Macro& m = chosen[k];
        m.name = EditBox(*this, res::IDC_MACRO_NAME + k).text();
        m.hex = IsDlgButtonChecked(res::IDC_MACRO_HEX + k);
        m.lineBreak = IsDlgButtonChecked(res::IDC_MACRO_BREAK + k);
        m.body = EditBox(*this, res::IDC_MACRO_BODY + k).text();
        const std::optional<int> period = periodOf(EditBox(*this, res::IDC_MACRO_REPEAT + k).text());
        if (!period) return refuse(ui::keyName(k), ui::text(res::IDS_MACRO_ROW_REPEAT), res::IDC_MACRO_REPEAT + k);
        m.repeatMs = *period;
        // In a text body \x41 passes and \q is refused; an empty text body passes.
        if (const auto why = ui::bodyProblem(m.body, m.hex))
            return refuse(ui::keyName(k), reasonText(*why), res::IDC_MACRO_BODY + k);
    }
    for (int r = 0; r < res::kReplyRows; ++r) {
        ui::AutoReply rule;
        rule.on = IsDlgButtonChecked(res::IDC_REPLY_ON + r);
        rule.patternHex = IsDlgButtonChecked(res::IDC_REPLY_PATTERN_HEX + r);
        rule.pattern = EditBox(*this, res::IDC_REPLY_PATTERN + r).text();
        rule.reply.hex = IsDlgButtonChecked(res::IDC_REPLY_HEX + r);
        rule.reply.lineBreak = IsDlgButtonChecked(res::IDC_REPLY_BREAK + r);
        rule.reply.body = EditBox(*this, res::IDC_REPLY_BODY + r).text();
        // Skipped rows close up: with only the first and third filled, the rules become replies 0
        // and 1 and show in the first two rows next time.
        if (rule.pattern.empty() && rule.reply.body.empty()) continue;  // an empty row is no rule
        const std::u16string row =
            ui::filledIn(ui::text(res::IDS_MACRO_ROW_REPLY), u"{line}", platform::utf8ToUtf16(std::to_string(r + 1)));
        // An empty pattern needs its own test, since bodyProblem accepts empty text.
        if (rule.pattern.empty())
            return refuse(row, ui::text(res::IDS_MACRO_ROW_NO_PATTERN), res::IDC_REPLY_PATTERN + r);
        // A rule that is switched off is checked just the same.
        if (const auto why = ui::bodyProblem(rule.pattern, rule.patternHex))
            return refuse(row, reasonText(*why), res::IDC_REPLY_PATTERN + r);
        if (const auto why = ui::bodyProblem(rule.reply.body, rule.reply.hex))
            return refuse(row, reasonText(*why), res::IDC_REPLY_BODY + r);
        chosen.replies.push_back(std::move(rule));
    }
    // The rules the window has no rows for stay as they were.
    for (std::size_t r = res::kReplyRows; r < macros.replies.size(); ++r) chosen.replies.push_back(macros.replies[r]);
    // This comes after the copying above, which still reads the old replies.
    macros = std::move(chosen);
    OnOK();
}
