// A window made by Create, beside another window's modal run: it takes typing, Enter and
// Escape as any dialog does (on Windows through the dialog manager, while the other
// window's run has the loop), the other window stays in its run, and the end is told later
// with its code.
#include <gtest/gtest.h>

#include <memory>

#include "framework/cdialog.h"
#include "framework/testing.h"
#include "res/dialog_templates.h"

namespace {

using framework::CDialog;
namespace drive = framework::testing;

class Prompt : public CDialog {
  public:
    explicit Prompt(CDialog* owner) : CDialog(res::IDD_PASSWORD, owner) {}
    std::u16string text;

  protected:
    void DoDataExchange(framework::DataExchange& dx) override { dx.text(res::IDC_PASSWORD, text); }
};

TEST(ModelessWindow, TakesTheKeyboardBesideAModalRunAndTellsItsEnd) {
    CDialog owner(res::IDD_LINE_SETTINGS);
    auto first = std::make_unique<Prompt>(&owner);
    auto second = std::make_unique<Prompt>(&owner);
    auto third = std::make_unique<Prompt>(&owner);  // destroyed while it is open
    std::vector<int> codes;
    std::u16string typed;
    bool ownerInRunMeanwhile = false, createdWhileOpen = true;
    drive::whenShown(res::IDD_LINE_SETTINGS, [&](CDialog& o) {
        ASSERT_TRUE(first->Create([&](int code) {
            codes.push_back(code);
            typed = first->text;
            first.reset();  // the end is told when the window has gone: the object may go
        }));
        ASSERT_TRUE(second->Create([&](int code) { codes.push_back(code); }));
        ASSERT_TRUE(third->Create([&](int code) { codes.push_back(100 + code); }));
        third.reset();
        drive::typeText(*first, res::IDC_PASSWORD, u"abc");
        drive::pressKey(*first, res::IDC_PASSWORD, drive::Key::Return);
        drive::when([&] { return codes.size() == 1; },
                    [&] {
                        createdWhileOpen = second->IsWindowVisible();
                        drive::pressKey(*second, res::IDC_PASSWORD, drive::Key::Escape);
                        drive::when([&] { return codes.size() == 2; },
                                    [&] {
                                        ownerInRunMeanwhile = drive::activeModal() == &o && o.IsWindowVisible();
                                        o.EndDialog(framework::IDCANCEL);
                                    });
                    });
    });
    const drive::ModalWatchdog watchdog([] { ADD_FAILURE() << "timed out"; });
    owner.DoModal();
    EXPECT_EQ(codes, (std::vector<int>{framework::IDOK, framework::IDCANCEL})) << "Enter, then Escape";
    EXPECT_EQ(typed, u"abc");
    EXPECT_FALSE(first) << "destroyed in its end";
    EXPECT_TRUE(createdWhileOpen);
    EXPECT_FALSE(second->IsWindowVisible());
    EXPECT_TRUE(ownerInRunMeanwhile);
}

}  // namespace
