#include "ui/end_question.h"

#include "res/strings.h"
#include "ui/text.h"

namespace ui {

namespace {

class EndQuestion : public framework::CDialog {
  public:
    EndQuestion(framework::CDialog& owner, int textId) : CDialog(res::IDD_END_QUESTION, &owner), textId_(textId) {}

  protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        SetItemText(res::IDC_END_QUESTION_TEXT, ui::text(textId_));
        return true;
    }

  private:
    int textId_;
};

}  // namespace

bool askToEnd(framework::CDialog& owner, int textId) {
    EndQuestion question(owner, textId);
    return question.DoModal() == framework::IDOK;
}

}  // namespace ui
