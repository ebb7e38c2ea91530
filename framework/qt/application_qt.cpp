#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "framework/application.h"
#include "framework/toolkit.h"
#include "framework/ui_thread.h"
#include "res/vxnl48_icon.xpm"

namespace framework {

struct UiApplication::Toolkit {
    Toolkit(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

UiApplication::UiApplication(int& argc, char** argv, const std::string& programName)
    : toolkit_(std::make_unique<Toolkit>(argc, argv)) {
    setProgramName(programName);
    QApplication::setApplicationName(QString::fromStdString(programName));
    // Every window's icon, and the desktop entry the desktop finds the program's windows by.
    QApplication::setWindowIcon(QIcon(QPixmap(vxnl48_icon)));
    QGuiApplication::setDesktopFileName(QString::fromStdString(programName));
    startUiThreadCalls();  // this is the user-interface thread
}

UiApplication::~UiApplication() = default;

}  // namespace framework
