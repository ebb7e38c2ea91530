// The save and open dialogs on Qt: QFileDialog's own, modal to their owner only. They
// open in the folder of the file last chosen in either, else in the user's home folder
// (never the working directory, which is / when the program is started from the desktop).
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "dialog_window.h"

namespace framework {

namespace {

QString& lastFolder() {
    static QString folder;
    return folder;
}

std::u16string runFileDialog(QFileDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().front();
    lastFolder() = QFileInfo(chosen).absolutePath();
    return chosen.toStdU16String();
}

QString startFolder() { return lastFolder().isEmpty() ? QDir::homePath() : lastFolder(); }

}  // namespace

std::u16string saveFileName(const CDialog& owner, std::u16string_view title, std::u16string_view suggestedName,
                            const std::vector<FileType>& types, int& chosenType) {
    QStringList filters;
    for (const FileType& t : types)
        filters << qtext(t.label) + QStringLiteral(" (") + qtext(t.pattern) + QStringLiteral(")");
    QFileDialog dialog(&owner.window(), qtext(title), startFolder(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(qtext(suggestedName));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (chosenType >= 0 && chosenType < filters.size()) dialog.selectNameFilter(filters[chosenType]);
    const std::u16string path = runFileDialog(dialog);
    chosenType = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return path;
}

std::u16string openFileName(const CDialog& owner, std::u16string_view title) {
    QFileDialog dialog(&owner.window(), qtext(title), startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

std::u16string folderName(const CDialog& owner, std::u16string_view title) {
    QFileDialog dialog(&owner.window(), qtext(title), startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    lastFolder() = dialog.selectedFiles().front();
    return lastFolder().toStdU16String();
}

}  // namespace framework
