/*
 * Serves the console calls from the process's standard handles. Raw bytes go through ReadFile and
 * WriteFile, while text lines go to a console as UTF-16 and elsewhere through stdio. How input is
 * waited for depends on the kind of handle. A stop request only sets a flag, which the caller has
 * to poll.
 */
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "console.h"

namespace platform {
namespace {
std::atomic<bool> gStopAsked{false};
// The system calls this on a thread of its own, hence the atomic flag. TRUE marks the event as
// handled, so on Ctrl+C the default handler does not end the process.
BOOL WINAPI askStop(DWORD) {
    gStopAsked = true;
    return TRUE;
}
}  // namespace

void catchStopRequests() { ::SetConsoleCtrlHandler(askStop, TRUE); }
bool stopAsked() { return gStopAsked; }

bool standardInputReady(int ms) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    switch (::GetFileType(in)) {
        case FILE_TYPE_CHAR:
            return ::WaitForSingleObject(in, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
        case FILE_TYPE_PIPE:
            // A pipe cannot be waited on: look into it every few milliseconds.
            for (int waited = 0;; waited += 10) {
                DWORD available = 0;
                if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) || available > 0)
                    return true;  // bytes, or the writer has gone: a read returns at once
                // Tested after the look, so 0 ms still looks once. With 25 ms it looks at 0, 10,
                // 20 and 30, then gives up.
                if (waited >= ms) return false;
                ::Sleep(10);
            }
        default:
            return true;  // a file never waits
    }
}

long readStandardInput(void* buffer, std::size_t size) {
    DWORD got = 0;
    // A pipe whose writer has closed fails with ERROR_BROKEN_PIPE, which is the end of input here.
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

bool writeStandardOutput(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), p, static_cast<DWORD>(size), &written, nullptr) ||
            written == 0)
            return false;
        p += written;
        size -= written;
    }
    return true;
}

void sleepMs(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

void printLine(std::string_view utf8, bool toStandardError) {
    FILE* stream = toStandardError ? stderr : stdout;
    // WriteConsoleW bypasses stdio, so text still buffered must go out first to keep its place.
    std::fflush(stream);
    const HANDLE handle = ::GetStdHandle(toStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Succeeds only for a console; redirected output falls through to the plain bytes below.
    if (::GetConsoleMode(handle, &mode)) {
        const std::string line = std::string(utf8) + "\r\n";
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), n);
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace platform
