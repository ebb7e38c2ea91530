// The single-instance lock. Abstract sockets belong to the network namespace, so these
// run in one of their own (see CMakeLists: the test is started through unshare). The test
// with another local user needs root outside a user namespace, and is skipped elsewhere.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>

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

namespace {

enum class Squat { NotListening, ListeningWithRoom, ListeningQueueFull };

// A process of another user that takes the name first and never serves a connection.
// Needs the right to change user; ends with the returned PID.
pid_t squat(const std::string& name, Squat how) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(1);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::memcpy(sa.sun_path + 1, name.data(), name.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) ::_exit(1);
        if (how != Squat::NotListening && ::listen(fd, how == Squat::ListeningQueueFull ? 0 : 16) != 0) ::_exit(1);
        // A full queue: connections that nobody takes.
        for (int i = 0; how == Squat::ListeningQueueFull && i < 4; ++i) {
            const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&sa), len);
        }
        [[maybe_unused]] auto w = ::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char r = 0;
    const bool ok = ::read(ready[0], &r, 1) == 1;
    ::close(ready[0]);
    if (!ok) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

}  // namespace

TEST(InstanceLock, ANameTakenByAnotherUserNeverKeepsTheProgramFromRunning) {
    for (const Squat how : {Squat::NotListening, Squat::ListeningWithRoom, Squat::ListeningQueueFull}) {
        const std::string exe = "lock-squat-" + std::to_string(::getpid());
        const std::string name = "vxnl48-instance/" + std::to_string(::getuid()) + "/" + exe;
        const pid_t squatter = squat(name, how);
        if (squatter < 0) GTEST_SKIP() << "changing to another user needs root outside a user namespace";

        const auto start = std::chrono::steady_clock::now();
        platform::InstanceLock lock(exe);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(lock.heldElsewhere()) << static_cast<int>(how);
        EXPECT_FALSE(lock.askFirstCopyToRaise());
        ::kill(squatter, SIGKILL);
        ::waitpid(squatter, nullptr, 0);
    }
}
