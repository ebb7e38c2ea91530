#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_writer.h"
#include "utf.h"

namespace platform {

bool FileWriter::open(std::u16string_view path) {
    close();
    const int fd = ::open(utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

bool FileWriter::write(const void* data, std::size_t size) {
    if (!isOpen()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle_), p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileWriter::close() {
    if (!isOpen()) return true;
    const int fd = static_cast<int>(handle_);
    handle_ = kClosed;
    return ::close(fd) == 0;
}

void removeFile(std::u16string_view path) { ::unlink(utf16ToUtf8(path).c_str()); }

}  // namespace platform
