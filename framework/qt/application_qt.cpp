/*
 * Brings up the Qt side of a program: the QApplication is made first, in the initialiser list, and
 * only then are the program's name and the calls to this thread set up.
 */
#include <QApplication>

#include "framework/application.h"
#include "framework/toolkit.h"
#include "framework/ui_thread.h"

namespace framework {

struct UiApplication::Toolkit {
    Toolkit(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

UiApplication::UiApplication(int& argc, char** argv, const std::string& programName)
    : toolkit_(std::make_unique<Toolkit>(argc, argv)) {
    setProgramName(programName);
    QApplication::setApplicationName(QString::fromStdString(programName));
    startUiThreadCalls();  // this is the user-interface thread
}

UiApplication::~UiApplication() = default;

}  // namespace framework
