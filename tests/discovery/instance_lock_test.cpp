// The single-instance lock. Abstract sockets belong to the network namespace, so these
// run in one of their own (see CMakeLists: the test is started through unshare).
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(InstanceLock, SecondCopyOfTheSameNameAsksTheFirstToRaise) {
    const std::string name = "lock-test-" + std::to_string(::getpid());
    platform::InstanceLock first(name);
    ASSERT_GE(first.listenFd(), 0);
    EXPECT_FALSE(first.heldElsewhere());

    platform::InstanceLock second(name);
    EXPECT_TRUE(second.heldElsewhere());
    EXPECT_LT(second.listenFd(), 0);
    ASSERT_TRUE(second.askFirstCopyToRaise());
    EXPECT_TRUE(first.takeRaiseRequest());
    EXPECT_FALSE(first.takeRaiseRequest());  // one request, one raise
}

TEST(InstanceLock, NamesMatchWholeWithLetterCase) {
    const std::string name = "Lock-Case-" + std::to_string(::getpid());
    platform::InstanceLock first(name);
    platform::InstanceLock lower("lock-case-" + std::to_string(::getpid()));
    platform::InstanceLock longer(name + "x");
    EXPECT_FALSE(lower.heldElsewhere());
    EXPECT_FALSE(longer.heldElsewhere());
}

TEST(InstanceLock, TheNameIsFreeAgainWhenTheFirstCopyEnds) {
    const std::string name = "lock-free-" + std::to_string(::getpid());
    { platform::InstanceLock first(name); }
    platform::InstanceLock again(name);
    EXPECT_FALSE(again.heldElsewhere());
    EXPECT_GE(again.listenFd(), 0);
}
