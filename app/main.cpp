#include <csignal>
#include <chrono>

#include "app.h"
#include "command_line.h"
#include "framework/application.h"
#include "ui/terminal/file_writers.h"

int main(int argc, char** argv) {
    // A pipe whose reader has gone is a failed write, reported where it happens, never the
    // end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc >= 2) return app::runCommandLine(argc, argv);

    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    CVXNL48App theApp;
    theApp.InitInstance();
    // A log let go on a slow disk gets a little time to write what it still holds.
    ui::waitForFileWrites(std::chrono::seconds(3));
    return 0;
}
