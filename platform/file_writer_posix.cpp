#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "file_writer.h"
#include "utf.h"

namespace platform {
namespace {

// The file a path names once its symbolic links are followed (as far as they lead).
std::string resolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0) break;  // not a link, or nothing there
        std::string next(target, static_cast<std::size_t>(n));
        if (next[0] != '/') {
            const auto slash = path.rfind('/');
            next.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = std::move(next);
    }
    return path;
}

// A name beside `target` that nothing else uses, never longer than a name may be: the
// target's own name is shortened (at a character's start) to leave room for the rest.
std::string besideName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const auto salt = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string suffix = "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                               std::to_string(salt % 100000) + ".part";
    const std::size_t room = NAME_MAX - 1 - suffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return folder + "." + name + suffix;
}

}  // namespace

bool FileWriter::failed(int code) {
    error_ = code;
    return false;
}

bool FileWriter::open(std::u16string_view path) {
    discard();
    error_ = 0;
    // Without waiting: a FIFO with no reader is refused here rather than holding the caller.
    const int fd = ::open(utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno == ENXIO ? 0 : errno);  // ENXIO: a FIFO without a reader, no file either
    struct stat st {};
    int code = 0;  // not a regular file: refused without a code of the system's
    if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0)))
        code = errno;
    if (code != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(code);
    }
    handle_ = fd;
    return true;
}

bool FileWriter::openNew(std::u16string_view path) {
    discard();
    error_ = 0;
    std::string target = utf16ToUtf8(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return failed(EEXIST);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = besideName(target);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failed(errno);
        handle_ = fd;
        target_ = std::move(target);
        temporary_ = std::move(temporary);
        replace_ = false;
        return true;
    }
    return failed(EEXIST);
}

bool FileWriter::openReplacing(std::u16string_view path) {
    discard();
    error_ = 0;
    replace_ = true;
    std::string target = resolveLinks(utf16ToUtf8(path));
    struct stat st {};
    // Links that lead back to themselves, or too far, name no file to replace.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return failed(ELOOP);
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return failed(S_ISDIR(st.st_mode) ? EISDIR : 0);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = besideName(target);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failed(errno);
        if (exists) (void)::fchmod(fd, st.st_mode & 07777);  // the new file keeps the old one's access
        handle_ = fd;
        target_ = std::move(target);
        temporary_ = std::move(temporary);
        return true;
    }
    return failed(EEXIST);
}

bool FileWriter::write(const void* data, std::size_t size) {
    if (!isOpen()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle_), p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed(n < 0 ? errno : EIO);  // a full disk, a pipe whose reader has gone (EPIPE), ...
        p += n, size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileWriter::commit() {
    if (!isOpen()) return false;
    const int fd = static_cast<int>(handle_);
    // On the disk before it takes the old file's place.
    int code = temporary_.empty() || ::fsync(fd) == 0 ? 0 : errno;
    handle_ = kClosed;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (!temporary_.empty()) {
        if (replace_) {
            if (code == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) code = errno;
        } else if (code == 0) {  // a hard link fails where any name is taken
            if (::link(temporary_.c_str(), target_.c_str()) != 0) code = errno;
        }
        if (code != 0 || !replace_) ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    return code == 0 || failed(code);
}

void FileWriter::discard() {
    if (!isOpen()) return;
    ::close(static_cast<int>(handle_));
    handle_ = kClosed;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

PathInfo pathInfo(std::u16string_view path) {
    struct stat st {};
    PathInfo info;
    if (::lstat(utf16ToUtf8(path).c_str(), &st) != 0) return info;
    info.kind = S_ISREG(st.st_mode) ? PathInfo::File : PathInfo::Other;
    info.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return info;
}

bool sameFile(std::u16string_view a, std::u16string_view b) {
    const std::string pa = resolveLinks(utf16ToUtf8(a)), pb = resolveLinks(utf16ToUtf8(b));
    struct stat sa {
    }, sb{};
    if (::stat(pa.c_str(), &sa) == 0 && ::stat(pb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // One does not exist yet: the same name in the same folder.
    auto absolute = [](const std::string& p) {
        const auto slash = p.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
        char real[PATH_MAX];
        return std::string(::realpath(folder.c_str(), real) ? real : folder.c_str()) + "/" +
               (slash == std::string::npos ? p : p.substr(slash + 1));
    };
    return absolute(pa) == absolute(pb);
}

}  // namespace platform
