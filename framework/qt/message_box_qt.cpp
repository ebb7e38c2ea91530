#include <QApplication>
#include <QMessageBox>
#include <string>

#include "dialog_units.h"
#include "dialog_window.h"
#include "framework/toolkit.h"

namespace framework {

void showMessageBox(const std::u16string& text, const std::u16string& caption) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, qtext(caption), qtext(text), QMessageBox::Ok, owner);
    // The dialogs' face, at the size of the system's message font where the dialogs come
    // from (9 points), rather than the toolkit's default font.
    box.setFont(dialogFont("MS UI Gothic", 9));
    box.exec();
}

}  // namespace framework
