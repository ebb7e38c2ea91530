#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "serial_port.h"
#include "serial_port_names.h"
#include "termios_settings.h"

namespace platform {

const char* const kSerialPortDirectory = "/dev";

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point start) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return std::max(0, kSerialTimeoutMs - static_cast<int>(spent.count()));
}

// Waits until fd is ready for `events`, the wake-up comes, or the time is up. Returns the
// port's revents (0 on time-out or wake-up).
short waitFor(int fd, short events, int wakeFd, int timeoutMs) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int n;
    do n = ::poll(p, 2, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0 ? p[0].revents : 0;
}

}  // namespace

void applyLineSettings(termios& t) {
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    t.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;  // the parity scheme (PARENB, PARODD) stays as it was
    t.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY | IGNBRK | BRKINT |
                   INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

SerialOpen SerialPort::open(const std::string& directory, const std::string& name) {
    close();
    if (!isSafeDeviceName(name)) return SerialOpen::OpenFailed;
    const std::string path = directory + "/" + name;
    // Only a character device is opened: opening a FIFO would already release a process
    // that waits on its other end. The entry is looked at before the open, and what was
    // opened once more, in case the entry changed in between.
    struct stat entry{};
    if (::stat(path.c_str(), &entry) != 0 || !S_ISCHR(entry.st_mode)) return SerialOpen::OpenFailed;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SerialOpen::OpenFailed;
    const auto fail = [fd](SerialOpen result) {
        ::close(fd);
        return result;
    };
    if (::fstat(fd, &entry) != 0 || !S_ISCHR(entry.st_mode)) return fail(SerialOpen::OpenFailed);
    // Exclusive: another program that holds the port (or opens it after us) is kept out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(SerialOpen::OpenFailed);
    termios t{};
    // Not a terminal: nothing of a serial port can be set.
    if (::tcgetattr(fd, &t) != 0) return fail(SerialOpen::SetupFailed);
    // Exclusive against other opens too; cleared again on every close, since a
    // pseudo-terminal keeps it after its last close, and the next open by an ordinary
    // user would be refused.
    if (::ioctl(fd, TIOCEXCL) != 0) return fail(SerialOpen::SetupFailed);
    const auto failExclusive = [fd](SerialOpen result) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return result;
    };
    if (::tcflush(fd, TCIOFLUSH) != 0) return failExclusive(SerialOpen::PurgeFailed);
    applyLineSettings(t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return failExclusive(SerialOpen::SetupFailed);
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &rts);  // a port without modem lines has no RTS to drop
    wakeHandle_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeHandle_ < 0) return failExclusive(SerialOpen::SetupFailed);
    handle_ = fd;
    return SerialOpen::Ok;
}

long SerialPort::read(std::uint8_t* buffer, std::size_t size) {
    const int fd = static_cast<int>(handle_.load());
    const int wakeFd = static_cast<int>(wakeHandle_);
    const short ev = waitFor(fd, POLLIN, wakeFd, -1);
    if (!(ev & POLLIN)) {
        // The device side is gone (or the wait failed): wait as a read would, rather than
        // spinning on a port that reports the same at once.
        if (ev) pause(kSerialTimeoutMs);
        return ev ? -1 : 0;
    }
    std::size_t count = 0;
    const auto start = Clock::now();
    while (count < size) {
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, size - count));
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (chunk[i] != 0) buffer[count++] = chunk[i];  // zero bytes are dropped
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) {
            if (count > 0) break;
            pause(kSerialTimeoutMs);
            return -1;
        }
        const int left = msLeft(start);
        if (left == 0 || !(waitFor(fd, POLLIN, wakeFd, left) & POLLIN)) break;
    }
    return static_cast<long>(count);
}

bool SerialPort::write(const std::string& bytes) {
    const int fd = static_cast<int>(handle_.load());
    std::size_t done = 0;
    auto lastProgress = Clock::now();
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const int left = msLeft(lastProgress);
        if (left == 0) return false;
        const short ev = waitFor(fd, POLLOUT, static_cast<int>(wakeHandle_), left);
        if (ev & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (ev == 0 && msLeft(lastProgress) > 0) return false;  // woken
    }
    return true;
}

void SerialPort::pause(int ms) { waitFor(-1, 0, static_cast<int>(wakeHandle_), ms); }

void SerialPort::wake() {
    if (wakeHandle_ < 0) return;
    // Fails only when the counter is already near its end: the port is woken then anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(static_cast<int>(wakeHandle_), &one, sizeof one);
}

void SerialPort::close() {
    const int fd = static_cast<int>(handle_.exchange(-1));
    if (fd >= 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    if (wakeHandle_ >= 0) ::close(static_cast<int>(wakeHandle_));
    wakeHandle_ = -1;
}

}  // namespace platform
