// The framework's own rules, apart from any window of the program: a control a template
// lacks, and the room a static text gets.
#include <gtest/gtest.h>

#include <thread>

#include "framework/cdialog.h"
#include "framework/toolkit.h"
#include "framework/ui_thread.h"
#include "res/dialog_templates.h"

TEST(Framework, AControlTheTemplateLacksEndsTheProgramWithItsIds) {
    // The "threadsafe" style starts the test program anew for the dying statement. A plain fork
    // would copy only the calling thread and could leave locks held by the others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            framework::CDialog dlg(res::IDD_MAIN);
            framework::EditBox(dlg, 4242).text();
        },
        "dialog 102 has no control 4242");
}

TEST(Framework, CodeForTheUserInterfaceThreadEndsTheProgramWhenCalledFromAnother) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    framework::assertUiThread(__FILE__, __LINE__);  // on it: nothing happens
    EXPECT_DEATH(std::thread([] { framework::assertUiThread("caller.cpp", 7); }).join(),
                 "caller.cpp:7: called off the user-interface thread");
#ifndef NDEBUG
    // A debug build checks every control so.
    framework::CDialog dlg(res::IDD_MAIN);
    EXPECT_DEATH(std::thread([&dlg] { framework::EditBox(dlg, 4242); }).join(), "called off the user-interface thread");
#endif
}

TEST(Framework, AClippedStaticTextGetsTheRoomItNeedsWithinTheDialog) {
    using framework::Span;
    struct Case {
        const char* name;
        Span text;
        int needed;
        bool centred;
        Span widened;
    } cases[] = {
        {"fits: unchanged", {10, 50}, 50, false, {10, 50}},
        {"left-aligned grows to the right", {10, 50}, 80, false, {10, 80}},
        {"centred grows on both sides", {40, 50}, 80, true, {25, 80}},
        {"kept inside the right edge", {150, 40}, 80, false, {120, 80}},
        {"centred, kept inside the left edge", {5, 20}, 60, true, {0, 60}},
        {"never wider than the dialog", {10, 50}, 500, false, {0, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framework::widenedStaticText(c.text, c.needed, c.centred, 200), c.widened) << c.name;
}

TEST(Framework, TheTextOfRowsFromOnePlaceToAnotherAndItsLimit) {
    struct Rows : framework::RowSource {
        std::uint64_t rowCount() const override { return 3; }
        std::vector<std::u16string> rows(std::uint64_t first, std::size_t count) const override {
            const std::vector<std::u16string> all{u"abc", u"", u"defg"};
            std::vector<std::u16string> out;
            for (std::uint64_t r = first; r < all.size() && out.size() < count; ++r) out.push_back(all[r]);
            return out;
        }
    } source;
    struct Case {
        framework::RowPoint from, to;
        std::size_t limit;
        bool fits;
        std::u16string text;
    } cases[] = {
        {{0, 1}, {0, 3}, 100, true, u"bc"},
        {{0, 1}, {2, 2}, 100, true, u"bc\r\n\r\nde"},
        {{0, 0}, {2, 99}, 100, true, u"abc\r\n\r\ndefg"},
        {{1, 0}, {1, 0}, 100, true, u""},
        {{0, 0}, {2, 4}, 8, false, u""},
    };
    for (const Case& c : cases) {
        std::u16string out = u"old";
        EXPECT_EQ(framework::rowsText(&source, {c.from, c.to}, out, c.limit), c.fits);
        EXPECT_EQ(out, c.text);
        // The same a row at a time, as a copy made in slices takes it.
        std::u16string pieces;
        bool fits = true;
        for (std::uint64_t row = c.from.row; fits && row <= c.to.row;) {
            std::u16string piece;
            fits = framework::appendRowsText(&source, {c.from, c.to}, row, 1, piece, c.limit - pieces.size());
            pieces += piece;
        }
        EXPECT_EQ(fits, c.fits);
        if (fits) {
            EXPECT_EQ(pieces, c.text);
        }
    }
    // Rows asked beyond the source's end end the range.
    std::uint64_t row = 2;
    std::u16string piece;
    EXPECT_TRUE(framework::appendRowsText(&source, {{2, 0}, {9, 0}}, row, 5, piece, 100));
    EXPECT_EQ(piece, u"defg");
    EXPECT_EQ(row, 10u);
}
