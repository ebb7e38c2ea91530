// The macro window (マクロ… in the send box's menu): a row for each of F1 to F12 (name, 16進,
// 改行, body, and the period of a repeat in ms, empty to send once) and the automatic
// replies (有効, the pattern as text or 16進, and the reply). OK checks every row first: a
// row that cannot be sent is named in a message, gets the keyboard, and the window stays
// open; nothing changes until OK. Rules beyond the window's rows (from a file) are kept as
// they are.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "framework/cdialog.h"
#include "ui/terminal/macros.h"

namespace ui {

// The file dialog for a macro file (to read, or to write when `save`): the path chosen,
// or an empty string. Tests answer it themselves.
extern std::function<std::u16string(framework::CDialog& owner, bool save)> chooseMacroFile;
// A macro file's problem, when there is one, in its message box.
void showMacroFileProblem(const std::optional<MacroFileProblem>& problem);

}  // namespace ui

class macroDialog : public framework::CDialog {
  public:
    explicit macroDialog(CDialog* parent = nullptr);
    // What the window shows when it opens, and what was chosen when it ends with OK.
    ui::Macros macros;

  protected:
    bool OnInitDialog() override;

  private:
    void onOk();
};
