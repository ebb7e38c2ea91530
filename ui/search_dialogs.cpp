#include "search_dialogs.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

#include "main_dialog.h"

passwordDialog::passwordDialog(QWidget* parent) : CDialog(res::IDD_PASSWORD, parent) {
    onCommand(framework::IDOK, [this] { onPasswordOk(); });
    onCommand(framework::IDCANCEL, [this] { onPasswordCancel(); });
}

void passwordDialog::DoDataExchange(framework::DataExchange& dx) {
    dx.text(res::IDC_PASSWORD, passwordText);
}

bool passwordDialog::OnInitDialog() {
    // The request carries one byte per character: characters beyond U+00FF cannot be
    // typed, so that a confirmed password always has a form on the wire.
    auto* edit = item<QLineEdit>(res::IDC_PASSWORD);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0001}-\\x{00FF}]*")), edit));
    return CDialog::OnInitDialog();
}

void passwordDialog::onPasswordOk() {
    UpdateData(true);
    mainDialog->searchPassword = passwordText;
    OnOK();
}

void passwordDialog::onPasswordCancel() { OnCancel(); }

scanDialog::scanDialog(QWidget* parent) : CDialog(res::IDD_SCAN, parent) {}

scanDialog& searchProgressDialog() {
    // Owned by the main window, over which it is centred; made again for a later window.
    static QPointer<scanDialog> dialog;
    if (!dialog) dialog = new scanDialog(mainDialog);
    return *dialog;
}
