/*
 * Sorts Windows error codes into the few reasons a user can act on, and fetches the system's own
 * message as UTF-8 for display.
 */
#include "platform/system_error.h"

#include <windows.h>

#include "platform/utf.h"

namespace platform {

FailureReason reasonOf(int code) {
    switch (static_cast<DWORD>(code)) {
        case 0:
            return FailureReason::None;
        case ERROR_ACCESS_DENIED:
            return FailureReason::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
            return FailureReason::InUse;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            return FailureReason::NotFound;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FailureReason::DiskFull;
        default:
            return FailureReason::Other;
    }
}

std::string systemText(int code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast of `&text`
    // and the LocalFree below. Placeholders such as %1 stay as they are, because no arguments are
    // passed for them.
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string out;
    // `n` counts UTF-16 units without the ending null; wchar_t has 16 bits on Windows.
    if (n > 0 && text) out.assign(reinterpret_cast<const char16_t*>(text), n);
    if (text) ::LocalFree(text);
    while (!out.empty() && (out.back() == u'\r' || out.back() == u'\n' || out.back() == u' ')) out.pop_back();
    // Reached when the system has no text or only line ends and spaces: code 1234 would then read
    // "error 1234".
    if (out.empty()) return "error " + std::to_string(code);
    return utf16ToUtf8(out);
}

}  // namespace platform
