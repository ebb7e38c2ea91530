// vxnl48.exe: the windows, as a program of the GUI subsystem.
#include <chrono>

#include "app.h"
#include "command_line.h"
#include "framework/message_box.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "framework/application.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/macro_dialog.h"
// Last: the system's macros would rename the windows' own identifiers.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    // The words as the system gives them, in UTF-16: --trace FILE, and --macros FILE for
    // the window with the file's macros (a file that cannot be read says why, and the
    // window opens without them).
    std::vector<std::string> words;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            words.push_back(platform::utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
        ::LocalFree(wide);
    }
    const app::CommandLine command = app::parseCommandLine(words);
    if (const auto problem = app::startAskedTrace(command)) framework::AfxMessageBox(res::IDS_TRACE_FAILED, *problem);
    if (command.kind == app::CommandLine::Kind::Macros)
        ui::showMacroFileProblem(ui::loadMacros(platform::utf8ToUtf16(command.target)));
    CVXNL48App theApp;
    theApp.InitInstance();
    // A log let go on a slow disk gets a little time to write what it still holds.
    ui::waitForFileWrites(std::chrono::seconds(3));
    return 0;
}
