// vxnl48.exe: the windows, as a program of the GUI subsystem.
#include <chrono>

#include "app.h"
#include "framework/application.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/macro_dialog.h"
// Last: the system's macros would rename the windows' own identifiers.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string_view>

int main(int argc, char** argv) {
    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    // --macros FILE: the window with the file's macros (a file that cannot be read says
    // why, and the window opens without them). The path as the system gives it, in UTF-16.
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        if (count == 3 && std::wstring_view(wide[1]) == L"--macros")
            ui::showMacroFileProblem(ui::loadMacros(std::u16string(reinterpret_cast<const char16_t*>(wide[2]))));
        ::LocalFree(wide);
    }
    CVXNL48App theApp;
    theApp.InitInstance();
    // A log let go on a slow disk gets a little time to write what it still holds.
    ui::waitForFileWrites(std::chrono::seconds(3));
    return 0;
}
