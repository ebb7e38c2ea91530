// vxnl48.exe: the windows, as a program of the GUI subsystem.
#include <chrono>

#include "app.h"
#include "framework/application.h"
#include "ui/terminal/file_writers.h"

int main(int argc, char** argv) {
    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    CVXNL48App theApp;
    theApp.InitInstance();
    // A log let go on a slow disk gets a little time to write what it still holds.
    ui::waitForFileWrites(std::chrono::seconds(3));
    return 0;
}
