/*
 * Puts a question in a modal window and reports whether it ended with IDOK; any other end counts
 * as no. Both functions hand a finished text to Question, which shows it when DoModal brings up
 * the window.
 */
#include "ui/end_question.h"

#include "res/strings.h"
#include "ui/text.h"

namespace ui {

namespace {

class Question : public framework::CDialog {
  public:
    Question(framework::CDialog& owner, int templateId, std::u16string text)
        : CDialog(templateId, &owner), text_(std::move(text)) {}

  protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        // The end and paste templates share this item id, so one class serves both.
        SetItemText(res::IDC_END_QUESTION_TEXT, text_);
        return true;
    }

  private:
    std::u16string text_;
};

}  // namespace

bool askToEnd(framework::CDialog& owner, int textId) {
    Question question(owner, res::IDD_END_QUESTION, ui::text(textId));
    return question.DoModal() == framework::IDOK;
}

bool askToPaste(framework::CDialog& owner, std::size_t lines) {
    Question question(
        owner, res::IDD_PASTE_QUESTION,
        ui::filledIn(ui::text(res::IDS_PASTE_QUESTION), u"{lines}", platform::utf8ToUtf16(std::to_string(lines))));
    return question.DoModal() == framework::IDOK;
}

}  // namespace ui
