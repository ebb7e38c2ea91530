// The save and open dialogs on Win32: GetSaveFileNameW and GetOpenFileNameW.
#include <windows.h>
// after windows.h
#include <commdlg.h>
#include <shlobj.h>

#include "dialog_window.h"

namespace framework {

std::u16string saveFileName(const CDialog& owner, std::u16string_view title, std::u16string_view suggestedName,
                            const std::vector<FileType>& types, int& chosenType) {
    std::u16string filter;  // label, NUL, pattern, NUL, ..., NUL
    for (const FileType& t : types) {
        filter += t.label + u" (" + t.pattern + u")";
        filter.push_back(u'\0');
        filter += t.pattern;
        filter.push_back(u'\0');
    }
    filter.push_back(u'\0');
    std::wstring path(32768, L'\0');
    std::copy(suggestedName.begin(), suggestedName.begin() + std::min<std::size_t>(suggestedName.size(), 32000),
              path.begin());
    const std::u16string caption(title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner.window().hwnd();
    ofn.lpstrFilter = reinterpret_cast<const wchar_t*>(filter.c_str());
    ofn.nFilterIndex = static_cast<DWORD>(chosenType + 1);
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrTitle = wide(caption);
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!::GetSaveFileNameW(&ofn)) return {};
    chosenType = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
    return fromWide(path.c_str(), ::wcslen(path.c_str()));
}

std::u16string openFileName(const CDialog& owner, std::u16string_view title) {
    std::wstring path(32768, L'\0');
    const std::u16string caption(title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner.window().hwnd();
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrTitle = wide(caption);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn)) return {};
    // The buffer is longer than the path, so the result stops at the first NUL.
    return fromWide(path.c_str(), ::wcslen(path.c_str()));
}

std::u16string folderName(const CDialog& owner, std::u16string_view title) {
    const std::u16string caption(title);
    BROWSEINFOW info{};
    info.hwndOwner = owner.window().hwnd();
    info.lpszTitle = wide(caption);
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (!chosen) return {};
    std::wstring path(MAX_PATH * 4, L'\0');
    const bool ok = ::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    ::CoTaskMemFree(chosen);
    return ok ? fromWide(path.c_str(), ::wcslen(path.c_str())) : std::u16string();
}

}  // namespace framework
