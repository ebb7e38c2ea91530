#include "search_dialogs.h"

#include "main_dialog.h"

passwordDialog::passwordDialog(CDialog* parent) : CDialog(res::IDD_PASSWORD, parent) {
    onCommand(framework::IDOK, [this] { onPasswordOk(); });
    onCommand(framework::IDCANCEL, [this] { onPasswordCancel(); });
}

void passwordDialog::DoDataExchange(framework::DataExchange& dx) { dx.text(res::IDC_PASSWORD, passwordText); }

bool passwordDialog::OnInitDialog() {
    // The request carries one byte per character: characters beyond U+00FF cannot be
    // typed, so that a confirmed password always has a form on the wire.
    framework::EditBox(*this, res::IDC_PASSWORD).acceptOnlyUpTo(u'\u00FF');
    return CDialog::OnInitDialog();
}

void passwordDialog::onPasswordOk() {
    UpdateData(true);
    mainDialog->searchPassword = passwordText;
    OnOK();
}

void passwordDialog::onPasswordCancel() { OnCancel(); }

scanDialog::scanDialog(CDialog* parent) : CDialog(res::IDD_SCAN, parent) {}
