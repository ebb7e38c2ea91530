// The serial port as an ordinary user opens it. Root is exempt from a terminal's
// exclusive mode, so the other tests (run as root) cannot see what this one sees: it
// becomes uid 65534 in a child process. That needs root outside a user namespace (as the
// test command runs it); elsewhere the test is skipped, as its message says.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link_fixtures.h"
#include "platform/serial_port.h"
#include "platform/system_error.h"

using platform::SerialOpen;
using testing_support::PtyDevice;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotBecomeNobody = 99;

// Runs `body` as uid and gid 65534 in a child process; its exit status.
template <class Body>
int asOrdinaryUser(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(kCannotBecomeNobody);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(SerialPortAsAnOrdinaryUser, OpensClosesAndOpensAgainAndStaysExclusive) {
    PtyDevice device;
    ASSERT_EQ(::chmod(device.path().c_str(), 0666), 0);
    const std::string name = device.portName();
    // Exit status: 0 when all went well, 1 + k when step k went wrong.
    const int status = asOrdinaryUser([&] {
        for (int k = 0; k < 3; ++k) {
            platform::SerialPort port;
            if (port.open("/dev/pts", name) != SerialOpen::Ok) return 1 + k;
            // While it is open, a second open by the same user is refused.
            platform::SerialPort second;
            if (second.open("/dev/pts", name) != SerialOpen::OpenFailed) return 10 + k;
            port.close();
        }
        return 0;
    });
    if (status == kCannotBecomeNobody)
        GTEST_SKIP() << "cannot become uid 65534 here: run as root outside a user namespace";
    EXPECT_EQ(status, 0) << "1-3: the first, second or third open failed; 10-12: a second "
                            "open beside an open port was not refused";
}

// A port that cannot be opened says why, in the system's code: one the user may not open,
// one another program holds, one that is not there, and one that is no port at all.
TEST(SerialPortAsAnOrdinaryUser, APortThatCannotBeOpenedSaysWhy) {
    using platform::FailureReason;
    PtyDevice device;
    ASSERT_EQ(::chmod(device.path().c_str(), 0600), 0);  // root's alone
    PtyDevice shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 0666), 0);
    const std::string fifo = "/tmp/vxnl48-fifo-" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string fifoName = fifo.substr(5);
    // Exit status: 0 when all went well, 1 + k when case k went wrong.
    const int status = asOrdinaryUser([&] {
        struct Case {
            std::string name;
            std::string directory;
            FailureReason reason;
        };
        platform::SerialPort holder;
        if (holder.open("/dev/pts", shared.portName()) != SerialOpen::Ok) return 50;
        const Case cases[] = {
            {device.portName(), "/dev/pts", FailureReason::AccessDenied},
            {shared.portName(), "/dev/pts", FailureReason::InUse},
            {"4095", "/dev/pts", FailureReason::NotFound},
            {fifoName, "/tmp", FailureReason::NotAPort},
        };
        for (int k = 0; k < 4; ++k) {
            platform::SerialPort port;
            if (port.open(cases[k].directory, cases[k].name) != SerialOpen::OpenFailed) return 1 + k;
            if (platform::reasonOf(port.openError()) != cases[k].reason) return 11 + k;
        }
        return 0;
    });
    ::unlink(fifo.c_str());
    if (status == kCannotBecomeNobody)
        GTEST_SKIP() << "cannot become uid 65534 here: run as root outside a user namespace";
    EXPECT_EQ(status, 0) << "1-4: the open of case k did not fail; 11-14: it gave another reason "
                            "(denied, held, missing, a FIFO); 50: the holder's open failed";
}
