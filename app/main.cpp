#include "app.h"
#include "command_line.h"
#include "framework/application.h"

int main(int argc, char** argv) {
    if (argc >= 2) return app::runCommandLine(argc, argv);

    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    CVXNL48App theApp;
    theApp.InitInstance();
    return 0;
}
