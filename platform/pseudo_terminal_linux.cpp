#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pseudo_terminal.h"
#include "termios_settings.h"

namespace platform {
namespace {

// The folder for this user alone: made when missing, and refused when it is not a folder
// of this user's that no one else may enter (a link, another user's).
int ownFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return EPERM;
    return 0;
}

// Whether a link leads to a device that exists now.
bool leadsSomewhere(const std::string& link) {
    struct stat st {};
    return ::stat(link.c_str(), &st) == 0;
}

}  // namespace

int PseudoTerminal::open(const std::string& folder, const std::string& name, const SerialSettings& line) {
    close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return errno;
    const auto fail = [&](int error) {
        ::close(master);
        device_.clear();
        return error;
    };
    char device[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, device, sizeof device) != 0)
        return fail(errno);
    device_ = device;
    // The device side: raw with the line asked for, this user's alone. Opened once and closed,
    // so that the master reports it hung up until another program opens it.
    const int side = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (side < 0) return fail(errno);
    termios2 t{};
    int error = 0;
    if (::fchmod(side, 0600) != 0 || ::ioctl(side, TCGETS2, &t) != 0) error = errno;
    if (error == 0) {
        applyLineSettings(t, line);
        if (::ioctl(side, TCSETS2, &t) != 0) error = errno;
    }
    ::close(side);
    if (error != 0) return fail(error);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!folder.empty()) {
        if (const int refused = ownFolder(folder); refused != 0) return fail(refused);
        for (int n = 1; n < 100 && link_.empty(); ++n) {
            const std::string path = folder + "/" + name + (n == 1 ? "" : "-" + std::to_string(n));
            if (::symlink(device, path.c_str()) == 0) {
                link_ = path;
            } else if (errno == EEXIST && !leadsSomewhere(path)) {
                // Left by a program that has gone: replaced in one step.
                const std::string fresh = path + ".new";
                ::unlink(fresh.c_str());
                if (::symlink(device, fresh.c_str()) == 0 && ::rename(fresh.c_str(), path.c_str()) == 0) link_ = path;
            } else if (errno != EEXIST) {
                return fail(errno);
            }
        }
        if (link_.empty()) return fail(EEXIST);
    }
    master_ = master;
    return 0;
}

bool PseudoTerminal::peerOpen() const {
    pollfd p{static_cast<int>(master_), POLLIN, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
}

std::optional<SerialSettings> PseudoTerminal::line() const {
    termios2 t{};
    if (master_ == -1 || ::ioctl(static_cast<int>(master_), TCGETS2, &t) != 0) return std::nullopt;
    return lineOf(t);
}

long PseudoTerminal::read(std::uint8_t* buffer, std::size_t size) {
    ssize_t n;
    do n = ::read(static_cast<int>(master_), buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN ? 0 : -1;
    return n;
}

long PseudoTerminal::write(const char* data, std::size_t size) {
    ssize_t n;
    do n = ::write(static_cast<int>(master_), data, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN ? 0 : -1;
    return n;
}

void PseudoTerminal::close() {
    if (!link_.empty()) {
        char target[128];
        const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device_) ::unlink(link_.c_str());
        link_.clear();
    }
    if (master_ != -1) ::close(static_cast<int>(master_));
    master_ = -1;
    device_.clear();
}

bool pseudoTerminalsExist() { return true; }

std::string pseudoTerminalFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return {};
    return std::string(runtime) + "/vxnl48";
}

}  // namespace platform
