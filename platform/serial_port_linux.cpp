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

namespace {

struct SpeedCode {
    std::uint32_t speed;
    unsigned code;
};
constexpr SpeedCode kSpeedCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

void applyLineSettings(termios2& t, const SerialSettings& s) {
    unsigned code = BOTHER;
    for (const SpeedCode& c : kSpeedCodes)
        if (c.speed == s.baud) code = c.code;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= code;  // the input speed follows the output speed
    t.c_ispeed = t.c_ospeed = s.baud;

    static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
    t.c_cflag |= kSizes[s.dataBits - 5] | CREAD | CLOCAL;
    if (s.stopBits != StopBits::One) t.c_cflag |= CSTOPB;  // with 5 data bits, 1.5
    if (s.parity) {
        t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        switch (*s.parity) {
            case Parity::None:
                break;
            case Parity::Odd:
                t.c_cflag |= PARENB | PARODD;
                break;
            case Parity::Even:
                t.c_cflag |= PARENB;
                break;
            case Parity::Mark:
                t.c_cflag |= PARENB | CMSPAR | PARODD;
                break;
            case Parity::Space:
                t.c_cflag |= PARENB | CMSPAR;
                break;
        }
    }
    if (s.flow == FlowControl::RtsCts) t.c_cflag |= CRTSCTS;
    // Raw, and the parity bit is not checked: a byte that arrives damaged is kept as it came.
    t.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY | IGNBRK | BRKINT | INLCR | IGNCR | ICRNL);
    if (s.flow == FlowControl::XonXoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

std::uint32_t lineSpeed(const termios2& t) {
    const unsigned code = t.c_cflag & CBAUD;
    if (code == BOTHER) return t.c_ospeed;
    for (const SpeedCode& c : kSpeedCodes)
        if (c.code == code) return c.speed;
    return 0;
}

SerialSettings lineOf(const termios2& t) {
    SerialSettings s;
    s.baud = lineSpeed(t);
    static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
    for (int bits = 5; bits <= 8; ++bits)
        if ((t.c_cflag & CSIZE) == kSizes[bits - 5]) s.dataBits = bits;
    const bool odd = t.c_cflag & PARODD;
    s.parity = !(t.c_cflag & PARENB)  ? Parity::None
               : (t.c_cflag & CMSPAR) ? (odd ? Parity::Mark : Parity::Space)
                                      : (odd ? Parity::Odd : Parity::Even);
    s.stopBits = !(t.c_cflag & CSTOPB) ? StopBits::One : s.dataBits == 5 ? StopBits::OneAndHalf : StopBits::Two;
    s.flow = (t.c_cflag & CRTSCTS) ? FlowControl::RtsCts
             : (t.c_iflag & IXON)  ? FlowControl::XonXoff
                                   : FlowControl::None;
    return s;
}

bool holdsLine(const termios2& asked, const termios2& held) {
    constexpr unsigned kFraming = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS;
    if ((asked.c_cflag & kFraming) != (held.c_cflag & kFraming)) return false;
    if ((asked.c_iflag & (IXON | IXOFF)) != (held.c_iflag & (IXON | IXOFF))) return false;
    const double want = lineSpeed(asked), got = lineSpeed(held);
    return got >= want * 0.97 && got <= want * 1.03;
}

namespace {

// Sets the line, and reads it back: a port that refused, or holds something else, is
// given back its previous settings.
bool setLine(int fd, const SerialSettings& s) {
    if (!isValid(s)) return false;
    termios2 before{};
    if (::ioctl(fd, TCGETS2, &before) != 0) return false;
    termios2 asked = before;
    applyLineSettings(asked, s);
    termios2 held{};
    if (::ioctl(fd, TCSETS2, &asked) == 0 && ::ioctl(fd, TCGETS2, &held) == 0 && holdsLine(asked, held)) {
        // RTS is held off unless the flow control drives it; a port without modem lines
        // has no RTS to drop.
        int rts = TIOCM_RTS;
        if (s.flow != FlowControl::RtsCts) ::ioctl(fd, TIOCMBIC, &rts);
        return true;
    }
    ::ioctl(fd, TCSETS2, &before);
    return false;
}

struct ModemBit {
    ModemLine line;
    int bit;
};
constexpr ModemBit kModemBits[] = {{kDtr, TIOCM_DTR}, {kRts, TIOCM_RTS}, {kCts, TIOCM_CTS},
                                   {kDsr, TIOCM_DSR}, {kDcd, TIOCM_CAR}, {kRi, TIOCM_RNG}};

std::optional<unsigned> systemModemLines(std::intptr_t port) {
    int bits = 0;
    if (::ioctl(static_cast<int>(port), TIOCMGET, &bits) != 0) return std::nullopt;
    unsigned lines = 0;
    for (const ModemBit& b : kModemBits)
        if (bits & b.bit) lines |= b.line;
    return lines;
}

bool systemSetModemLine(std::intptr_t port, ModemLine line, bool on) {
    int bit = line == kDtr ? TIOCM_DTR : TIOCM_RTS;
    return ::ioctl(static_cast<int>(port), on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool systemSetBreak(std::intptr_t port, bool on) {
    return ::ioctl(static_cast<int>(port), on ? TIOCSBRK : TIOCCBRK) == 0;
}

}  // namespace

ModemCalls modemCalls{systemModemLines, systemSetModemLine, systemSetBreak};

SerialOpen SerialPort::open(const std::string& directory, const std::string& name, const SerialSettings& settings) {
    close();
    openError_ = 0;
    if (!isSafeDeviceName(name)) return SerialOpen::OpenFailed;
    const std::string path = directory + "/" + name;
    // What failed, and why (errno, taken before anything else may change it).
    const auto failed = [this](SerialOpen result, int code) {
        openError_ = code;
        return result;
    };
    // Only a character device is opened: opening a FIFO would already release a process
    // that waits on its other end. The entry is looked at before the open, and what was
    // opened once more, in case the entry changed in between.
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0) return failed(SerialOpen::OpenFailed, errno);
    if (!S_ISCHR(entry.st_mode)) return failed(SerialOpen::OpenFailed, ENODEV);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(SerialOpen::OpenFailed, errno);
    const auto fail = [fd, &failed](SerialOpen result, int code) {
        ::close(fd);
        return failed(result, code);
    };
    if (::fstat(fd, &entry) != 0 || !S_ISCHR(entry.st_mode)) return fail(SerialOpen::OpenFailed, ENODEV);
    // Exclusive: another program that holds the port (or opens it after us) is kept out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(SerialOpen::OpenFailed, errno);
    termios2 t{};
    // Not a terminal: nothing of a serial port can be set.
    if (::ioctl(fd, TCGETS2, &t) != 0) return fail(SerialOpen::SetupFailed, errno);
    // Exclusive against other opens too; cleared again on every close, since a
    // pseudo-terminal keeps it after its last close, and the next open by an ordinary
    // user would be refused.
    if (::ioctl(fd, TIOCEXCL) != 0) return fail(SerialOpen::SetupFailed, errno);
    const auto failExclusive = [fd, &failed](SerialOpen result, int code) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return failed(result, code);
    };
    if (::ioctl(fd, TCFLSH, TCIOFLUSH) != 0) return failExclusive(SerialOpen::PurgeFailed, errno);
    errno = 0;  // a line read back otherwise than asked fails without a code
    if (!setLine(fd, settings)) return failExclusive(SerialOpen::SetupFailed, errno);
    wakeHandle_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeHandle_ < 0) return failExclusive(SerialOpen::SetupFailed, errno);
    handle_ = fd;
    return SerialOpen::Ok;
}

bool SerialPort::configure(const SerialSettings& settings) {
    const int fd = static_cast<int>(handle_.load());
    return fd >= 0 && setLine(fd, settings);
}

std::optional<SerialSettings> SerialPort::lineHeld() const {
    termios2 t{};
    if (::ioctl(static_cast<int>(handle_.load()), TCGETS2, &t) != 0) return std::nullopt;
    return lineOf(t);
}

void SerialPort::keepZeros(bool on) { keepZeros_ = on; }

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
            const bool keep = keepZeros_;
            for (ssize_t i = 0; i < n; ++i)
                if (chunk[i] != 0 || keep) buffer[count++] = chunk[i];  // zero bytes are dropped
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

void SerialPort::discardOutput() {
    const int fd = static_cast<int>(handle_.load());
    if (fd >= 0) ::ioctl(fd, TCFLSH, TCOFLUSH);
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
