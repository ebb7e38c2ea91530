#include <QApplication>
#include <QMessageBox>
#include <string>

#include "dialog_window.h"
#include "framework/toolkit.h"

namespace framework {

void showMessageBox(const std::u16string& text, const std::u16string& caption) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, qtext(caption), qtext(text), QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace framework
