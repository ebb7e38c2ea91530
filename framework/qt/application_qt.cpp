#include <QApplication>

#include "framework/application.h"
#include "framework/toolkit.h"

namespace framework {

struct UiApplication::Toolkit {
    Toolkit(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

UiApplication::UiApplication(int& argc, char** argv, const std::string& programName)
    : toolkit_(std::make_unique<Toolkit>(argc, argv)) {
    setProgramName(programName);
    QApplication::setApplicationName(QString::fromStdString(programName));
}

UiApplication::~UiApplication() = default;

}  // namespace framework
