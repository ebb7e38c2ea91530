// The window tests' main: the toolkit's application first, then the tests. On Qt the
// windows are drawn offscreen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/application.h"
#include "framework/testing.h"

namespace {

// What a test left pending (a watch whose condition never held) ends with it.
class LeftoverWatches : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { framework::testing::cancelAllWatches(); }
};

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    framework::UiApplication application(argc, argv, "vxnl48");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverWatches);
    return RUN_ALL_TESTS();
}
