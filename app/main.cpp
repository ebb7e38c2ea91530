#include <csignal>
#include <chrono>

#include "app.h"
#include "command_line.h"
#include "framework/application.h"
#include "framework/message_box.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/macro_dialog.h"

int main(int argc, char** argv) {
    // A pipe whose reader has gone is a failed write, reported where it happens, never the
    // end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    const app::CommandLine command = app::parseCommandLine(app::commandWords(argc, argv));
    const bool withMacros = command.kind == app::CommandLine::Kind::Macros;
    if (command.kind != app::CommandLine::Kind::Window && !withMacros) return app::runCommandLine(argc, argv);

    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    if (const auto problem = app::startAskedTrace(command)) framework::AfxMessageBox(res::IDS_TRACE_FAILED, *problem);
    // A file that cannot be read says why, and the window opens without macros.
    if (withMacros) ui::showMacroFileProblem(ui::loadMacros(platform::utf8ToUtf16(command.target)));
    CVXNL48App theApp;
    theApp.InitInstance();
    // A log let go on a slow disk gets a little time to write what it still holds.
    ui::waitForFileWrites(std::chrono::seconds(3));
    return 0;
}
