#include <QApplication>
#include <QMessageBox>

#include "framework/application.h"
#include "framework/message_box.h"
#include "framework/ui_thread.h"
#include "res/strings.h"

namespace framework {
namespace {
std::function<void(int)>& capture() {
    static std::function<void(int)> c;
    return c;
}
}  // namespace

void setMessageBoxCapture(std::function<void(int)> c) { capture() = std::move(c); }

void AfxMessageBox(int stringId) {
    // A message met on a worker thread is shown by the user-interface thread, which owns
    // every window; the worker waits for OK as it would for its own box.
    runOnUiThread([stringId] {
        if (capture()) {
            capture()(stringId);
            return;
        }
        const char* text = res::loadString(stringId);
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner) owner = QApplication::activeWindow();
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(programName()),
                        QString::fromUtf8(text ? text : ""), QMessageBox::Ok, owner);
        box.exec();
    });
}

}  // namespace framework
