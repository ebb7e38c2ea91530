// vxnl48.exe: the windows, as a program of the GUI subsystem.
#include "app.h"
#include "framework/application.h"

int main(int argc, char** argv) {
    // Message boxes carry the executable's name as their caption.
    framework::UiApplication application(argc, argv, executableName());
    CVXNL48App theApp;
    theApp.InitInstance();
    return 0;
}
