/*
 * Writes files either in place or through a temporary file beside the target. The open calls
 * choose the way: only the temporary way fills temporary_, and commit and discard go by whether it
 * is empty. Data then passes through write, and commit flushes, closes and moves the new file to
 * its target, with replace_ deciding whether an existing file may be overwritten. Closing without
 * commit deletes the temporary file. The functions at the end look at paths without needing a
 * writer.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "file_writer.h"
#include "utf.h"

namespace platform {

namespace {
HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string fromUtf8(const std::string& s) { return utf8ToUtf16(s); }

// A file on a disk: not a pipe, a console or a device.
bool onDisk(HANDLE h) { return ::GetFileType(h) == FILE_TYPE_DISK; }

// Makes a path absolute, so that a later change of the current folder cannot move a save's target.
// On success n leaves out the terminator; when the buffer is too small it is the size needed, and
// the path is then used as given.
std::u16string fullPath(const std::u16string& path) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(wide(path), MAX_PATH * 4, buffer, nullptr);
    if (n == 0 || n >= MAX_PATH * 4) return path;
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}
}  // namespace

bool FileWriter::failed(int code) {
    error_ = code;
    return false;
}

bool FileWriter::open(std::u16string_view path) {
    discard();
    error_ = 0;
    const std::u16string name(path);
    // OPEN_ALWAYS leaves existing contents alone. They are cut only after the kind is checked, by
    // SetEndOfFile at the starting position 0.
    HANDLE h =
        ::CreateFileW(wide(name), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(static_cast<int>(::GetLastError()));
    const bool disk = onDisk(h);
    if (!disk || !::SetEndOfFile(h)) {
        // Taken before CloseHandle, which may change the last error.
        const int code = disk ? static_cast<int>(::GetLastError()) : 0;  // not a file on a disk: no code
        ::CloseHandle(h);
        return failed(code);
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool FileWriter::openNew(std::u16string_view path) {
    // An early refusal that spares writing a whole file in vain. The name can still be taken
    // later, so the move in commit() checks again.
    if (::GetFileAttributesW(wide(fullPath(std::u16string(path)))) != INVALID_FILE_ATTRIBUTES) {
        discard();
        return failed(ERROR_FILE_EXISTS);
    }
    if (!openReplacing(path)) return false;
    // Must follow openReplacing(), which sets it to true.
    replace_ = false;
    return true;
}

bool FileWriter::openReplacing(std::u16string_view path) {
    discard();
    error_ = 0;
    replace_ = true;
    const std::u16string target = fullPath(std::u16string(path));
    const DWORD attributes = ::GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(ERROR_DIRECTORY);
    if (attributes != INVALID_FILE_ATTRIBUTES) {  // what is there must be a file on a disk
        // Access 0 asks for no reading or writing, just enough to learn the kind of file.
        HANDLE existing = ::CreateFileW(wide(target), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (existing == INVALID_HANDLE_VALUE) return failed(static_cast<int>(::GetLastError()));
        const bool disk = onDisk(existing);
        ::CloseHandle(existing);
        if (!disk) return failed(0);
    }
    static std::atomic<unsigned> counter{0};
    const auto slash = target.find_last_of(u"\\/");
    const std::u16string folder = slash == std::u16string::npos ? u"" : target.substr(0, slash + 1);
    const std::u16string name = slash == std::u16string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string suffix =
            u"." +
            fromUtf8(std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(::GetTickCount() % 100000)) +
            u".part";
        // Never longer than a name may be (255 units): the target's name is shortened,
        // never inside a character.
        std::u16string kept = name;
        // The leading dot and the suffix count too: with an 18-unit suffix, room is 236, and 1 +
        // 236 + 18 makes 255. If the unit at the cut is a low surrogate, the cut moves back to 235
        // so that its high half goes as well.
        if (const std::size_t room = 255 - 1 - suffix.size(); kept.size() > room) {
            std::size_t cut = room;
            if (cut > 0 && kept[cut] >= 0xDC00 && kept[cut] <= 0xDFFF) --cut;
            kept.resize(cut);
        }
        const std::u16string temporary = folder + u"." + kept + suffix;
        // CREATE_NEW fails on a taken name, so no other file is ever opened here; the next attempt
        // gets a new counter value.
        HANDLE h = ::CreateFileW(wide(temporary), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) continue;
        if (h == INVALID_HANDLE_VALUE) return failed(static_cast<int>(::GetLastError()));
        handle_ = reinterpret_cast<std::intptr_t>(h);
        // Kept as UTF-8 because the members are plain strings; commit() and discard() convert them
        // back.
        target_ = utf16ToUtf8(target);
        temporary_ = utf16ToUtf8(temporary);
        return true;
    }
    return failed(ERROR_FILE_EXISTS);
}

bool FileWriter::write(const void* data, std::size_t size) {
    if (!isOpen()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so 3 GiB goes out as three pieces of 1 GiB when each is
        // written whole.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!::WriteFile(asHandle(handle_), p, chunk, &written, nullptr) || written == 0)
            return failed(static_cast<int>(::GetLastError()));
        p += written, size -= written;
    }
    return true;
}

bool FileWriter::commit() {
    if (!isOpen()) return false;
    HANDLE h = asHandle(handle_);
    // Cleared first, so whatever happens below, a later discard() finds nothing open and cannot
    // close the handle twice.
    handle_ = kClosed;
    // Only a save is flushed: its data should be on the disk before it takes the target's name.
    // The first error is kept and stops the move.
    int code = temporary_.empty() || ::FlushFileBuffers(h) ? 0 : static_cast<int>(::GetLastError());
    if (!::CloseHandle(h) && code == 0) code = static_cast<int>(::GetLastError());
    if (!temporary_.empty()) {
        const std::u16string temporary = fromUtf8(temporary_), target = fromUtf8(target_);
        // Without MOVEFILE_REPLACE_EXISTING the move itself fails on a taken name, which leaves no
        // gap between a check and the move.
        const DWORD how = MOVEFILE_WRITE_THROUGH | (replace_ ? MOVEFILE_REPLACE_EXISTING : 0);
        if (code == 0 && !::MoveFileExW(wide(temporary), wide(target), how)) code = static_cast<int>(::GetLastError());
        if (code != 0) ::DeleteFileW(wide(temporary));
        temporary_.clear();
    }
    return code == 0 || failed(code);
}

void FileWriter::discard() {
    if (!isOpen()) return;
    ::CloseHandle(asHandle(handle_));
    handle_ = kClosed;
    // Deleted only after the handle is closed, since it was opened without sharing for deletion.
    if (!temporary_.empty()) ::DeleteFileW(wide(fromUtf8(temporary_)));
    temporary_.clear();
}

PathInfo pathInfo(std::u16string_view path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    PathInfo info;
    if (!::GetFileAttributesExW(wide(fullPath(std::u16string(path))), GetFileExInfoStandard, &data)) return info;
    // A link is a reparse point and is described itself, not what it leads to, so it counts as
    // Other.
    const bool file = !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    info.kind = file ? PathInfo::File : PathInfo::Other;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    info.size = file ? (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
    return info;
}

bool sameFile(std::u16string_view a, std::u16string_view b) {
    // Opens the path, following links, and fetches the volume serial number and file index, which
    // together tell files apart whatever their names. FILE_FLAG_BACKUP_SEMANTICS lets folders be
    // opened too.
    auto identity = [](const std::u16string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h = ::CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
        ::CloseHandle(h);
        return ok;
    };
    const std::u16string pa(a), pb(b);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (identity(pa, ia) && identity(pb, ib))
        return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
    std::u16string fa = fullPath(pa), fb = fullPath(pb);
    // Reached when either path could not be identified, for example because it does not exist yet.
    // The full paths are compared without regard to letter case, so C:\a\..\Log.txt equals
    // c:\log.txt.
    return ::CompareStringOrdinal(wide(fa), -1, wide(fb), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace platform
