#include <QApplication>

#include "app.h"
#include "command_line.h"

int main(int argc, char** argv) {
    if (argc >= 2) return app::runCommandLine(argc, argv);

    QApplication application(argc, argv);
    // Message boxes carry the executable's name as their caption.
    QApplication::setApplicationName(QString::fromStdString(executableName()));
    CVXNL48App theApp;
    theApp.InitInstance();
    return 0;
}
