#include <windows.h>

#include <algorithm>

#include "file_writer.h"

namespace platform {

namespace {
HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

bool FileWriter::open(std::u16string_view path) {
    close();
    const std::u16string name(path);
    HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), GENERIC_WRITE, FILE_SHARE_READ,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool FileWriter::write(const void* data, std::size_t size) {
    if (!isOpen()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!::WriteFile(asHandle(handle_), p, chunk, &written, nullptr) || written == 0) return false;
        p += written, size -= written;
    }
    return true;
}

bool FileWriter::close() {
    if (!isOpen()) return true;
    HANDLE h = asHandle(handle_);
    handle_ = kClosed;
    return ::CloseHandle(h) != 0;
}

void removeFile(std::u16string_view path) {
    const std::u16string name(path);
    ::DeleteFileW(reinterpret_cast<const wchar_t*>(name.c_str()));
}

}  // namespace platform
