// The password prompt and the progress dialog of the search sequence.
#pragma once

#include "framework/cdialog.h"

class passwordDialog : public framework::CDialog {
    Q_OBJECT
  public:
    explicit passwordDialog(QWidget* parent = nullptr);
    QString passwordText;

  protected:
    void DoDataExchange(framework::DataExchange& dx) override;
    bool OnInitDialog() override;

  private:
    void onPasswordOk();
    void onPasswordCancel();
};

class scanDialog : public framework::CDialog {
    Q_OBJECT
  public:
    explicit scanDialog(QWidget* parent = nullptr);
};

// The one progress dialog of the program, made on first use on the user-interface thread.
scanDialog& searchProgressDialog();
