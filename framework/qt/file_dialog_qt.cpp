// The save and open dialogs on Qt: QFileDialog's own, modal to their owner only.
#include <QFileDialog>

#include "dialog_window.h"

namespace framework {

namespace {

std::u16string runFileDialog(QFileDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdU16String();
}

}  // namespace

std::u16string saveFileName(const CDialog& owner, std::u16string_view title, std::u16string_view suggestedName,
                            const std::vector<FileType>& types, int& chosenType) {
    QStringList filters;
    for (const FileType& t : types)
        filters << qtext(t.label) + QStringLiteral(" (") + qtext(t.pattern) + QStringLiteral(")");
    QFileDialog dialog(&owner.window(), qtext(title), qtext(suggestedName), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (chosenType >= 0 && chosenType < filters.size()) dialog.selectNameFilter(filters[chosenType]);
    const std::u16string path = runFileDialog(dialog);
    chosenType = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return path;
}

std::u16string openFileName(const CDialog& owner, std::u16string_view title) {
    QFileDialog dialog(&owner.window(), qtext(title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

}  // namespace framework
