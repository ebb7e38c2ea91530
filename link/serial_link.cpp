#include "serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/serial_port_names.h"
#include "send_queue.h"

namespace links {
namespace {

constexpr int kTimeoutMs = 500;  // read and write time-outs

std::atomic<int> serialPort{-1};  // written by the owner's thread only
int wakeFd = -1;                  // an eventfd that ends every wait of the link's threads

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point start) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return std::max(0, kTimeoutMs - static_cast<int>(spent.count()));
}

// Waits until the port is ready for `events`, the link is woken, or the time is up.
// Returns the port's revents (0 on time-out or wake-up).
short waitPort(int fd, short events, int timeoutMs) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int n;
    do n = ::poll(p, 2, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0 ? p[0].revents : 0;
}

// Writes all of the bytes, as fast as the port takes them. Only a port that takes no byte
// at all within the write time-out has failed; a slow line is no failure. False, too,
// when the link's close woke the write.
bool writeAll(const std::string& bytes) {
    const int fd = serialPort;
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
        const short ev = waitPort(fd, POLLOUT, left);
        if (ev & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (ev == 0 && msLeft(lastProgress) > 0) return false;  // woken by the close
    }
    return true;
}

SendQueue serialSendQueue(writeAll);

void wakeThreads() {
    if (wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wakeFd, &one, sizeof one);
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

std::string serialBytesOf(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        if (low == 0) break;
        bytes.push_back(low);
    }
    return bytes;
}

SerialOpen openSerialLink(const std::string& portName, const std::string& deviceDir) {
    if (!platform::isSafeDeviceName(portName)) return SerialOpen::OpenFailed;
    const std::string path = deviceDir + "/" + portName;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SerialOpen::OpenFailed;
    // Exclusive: another program that holds the port (or opens it after us) is kept out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return SerialOpen::OpenFailed;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {  // not a terminal: nothing of a serial port can be set
        ::close(fd);
        return SerialOpen::SetupFailed;
    }
    ::ioctl(fd, TIOCEXCL);
    if (::tcflush(fd, TCIOFLUSH) != 0) {
        ::close(fd);
        return SerialOpen::PurgeFailed;
    }
    applyLineSettings(t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return SerialOpen::SetupFailed;
    }
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &rts);  // a port without modem lines has no RTS to drop
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    serialPort = fd;
    serialSendQueue.open();
    return SerialOpen::Ok;
}

bool sendSerialBytes(LinkWindow& window, std::string bytes) {
    return serialLinkOpen() && serialSendQueue.push(window, std::move(bytes));
}

bool sendSerialText(LinkWindow& window, std::u16string_view text) {
    return sendSerialBytes(window, serialBytesOf(text));
}

void serialReadLoop(LinkWindow& window, const ThreadMark& mark) {
    std::uint8_t buffer[kReceiveBufferSize];
    ReceiveHandoff& handoff = receiveHandoff();
    while (mark.isSet()) {
        const int fd = serialPort;
        if (serialSendQueue.failed()) {
            waitPort(-1, 0, kTimeoutMs);  // the port counts as closed since a failed write
            continue;
        }
        const short ev = waitPort(fd, POLLIN, -1);
        if (!mark.isSet()) break;
        if (!(ev & POLLIN)) {
            // The device side is gone (or the wait failed): wait as a read would, rather
            // than spinning on a port that reports the same at once.
            if (ev) waitPort(-1, 0, kTimeoutMs);
            continue;
        }

        // One read: until 2048 bytes have arrived or 500 ms have passed. The window is
        // never waited for: the line has no flow control, so what is not read is lost.
        std::size_t count = 0;
        bool failed = false;
        const auto start = Clock::now();
        while (count < sizeof buffer) {
            std::uint8_t chunk[kReceiveBufferSize];
            const ssize_t n = ::read(fd, chunk, sizeof buffer - count);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i)
                    if (chunk[i] != 0) buffer[count++] = chunk[i];  // zero bytes are dropped
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno != EAGAIN) {
                failed = true;
                break;
            }
            const int left = msLeft(start);
            if (left == 0 || !(waitPort(fd, POLLIN, left) & POLLIN)) break;
        }
        if (count > 0) handoff.put(buffer, count, [&] { window.postReceived(); });
        // A port whose device side has gone reports readable and fails at once, again and
        // again: wait as long as a read may take before trying again.
        else if (failed)
            waitPort(-1, 0, kTimeoutMs);
    }
}

void closeSerialLink(ThreadMark& readMark) {
    readMark.clear();
    wakeThreads();
    readMark.join();
    serialSendQueue.close(wakeThreads);
    const int fd = serialPort.exchange(-1);
    if (fd >= 0) ::close(fd);
    if (wakeFd >= 0) ::close(wakeFd);
    wakeFd = -1;
}

bool serialLinkOpen() { return serialPort >= 0 && !serialSendQueue.failed(); }

std::size_t serialSendPending() { return serialSendQueue.pending(); }

}  // namespace links
