#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_reader.h"
#include "utf.h"

namespace platform {

bool FileReader::open(std::u16string_view path) {
    close();
    // Non-blocking, so that opening a FIFO never waits for a writer; a regular file reads
    // the same either way.
    const int fd = ::open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

long FileReader::read(void* data, std::size_t size) {
    if (handle_ == kClosed) return -1;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), data, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

void FileReader::close() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

}  // namespace platform
