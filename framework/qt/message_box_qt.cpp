#include <QApplication>
#include <QMessageBox>
#include <string>

#include "dialog_units.h"
#include "dialog_window.h"
#include "framework/toolkit.h"

namespace framework {

void showMessageBox(const std::u16string& text, const std::u16string& caption, const CDialog* dialog) {
    // Owned by its dialog or else the active window, which it holds until OK; the
    // program's other windows go on taking input.
    QWidget* owner = dialog && dialog->IsWindowVisible() ? &dialog->window() : QApplication::activeWindow();
    if (!owner) owner = QApplication::activeModalWidget();
    QMessageBox box(QMessageBox::Warning, qtext(caption), qtext(text), QMessageBox::Ok, owner);
    box.setWindowModality(Qt::WindowModal);
    // The dialogs' face, at the size of the system's message font where the dialogs come
    // from (9 points), rather than the toolkit's default font.
    box.setFont(dialogFont("MS UI Gothic", 9));
    box.exec();
}

}  // namespace framework
