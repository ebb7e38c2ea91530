// The save and open dialogs on Qt: QFileDialog's own.
#include <QFileDialog>

#include "dialog_window.h"

namespace framework {

std::u16string saveFileName(const CDialog& owner, std::u16string_view title,
                            std::u16string_view suggestedName, const std::vector<FileType>& types,
                            int& chosenType) {
    QStringList filters;
    for (const FileType& t : types) filters << qtext(t.label) + QStringLiteral(" (") + qtext(t.pattern) + QStringLiteral(")");
    QString selected = filters.value(chosenType);
    const QString path = QFileDialog::getSaveFileName(&owner.window(), qtext(title), qtext(suggestedName),
                                                      filters.join(QStringLiteral(";;")), &selected);
    chosenType = std::max<int>(0, static_cast<int>(filters.indexOf(selected)));
    return path.toStdU16String();
}

std::u16string openFileName(const CDialog& owner, std::u16string_view title) {
    return QFileDialog::getOpenFileName(&owner.window(), qtext(title)).toStdU16String();
}

}  // namespace framework
