// The window tests' main: the toolkit's application first, then the tests. On Qt the
// windows are drawn offscreen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/application.h"

int main(int argc, char** argv) {
#ifndef _WIN32
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    framework::UiApplication application(argc, argv, "vxnl48");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
