/*
 * Reads a disk file in order through a Win32 handle, kept as an integer so that the header needs
 * no Windows types. A successful open must come before read, and opening again closes the earlier
 * file first.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "file_reader.h"

namespace platform {

bool FileReader::open(std::u16string_view path) {
    close();
    const std::u16string name(path);
    HANDLE h =
        ::CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // CreateFileW also opens pipes and devices, so the kind is checked before the handle is kept.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size)) {
        ::CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

long FileReader::read(void* data, std::size_t size) {
    if (handle_ == kClosed) return -1;
    DWORD n = 0;
    // At most 1 GiB a call, so the count fits both DWORD and a 32-bit long; a larger request gets
    // a short read.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), data, ask, &n, nullptr)) return -1;
    return static_cast<long>(n);
}

void FileReader::close() {
    if (handle_ != kClosed) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
}

}  // namespace platform
