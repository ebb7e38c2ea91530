// The password prompt and the progress dialog of the search sequence.
#pragma once

#include <string>

#include "framework/cdialog.h"

class passwordDialog : public framework::CDialog {
  public:
    explicit passwordDialog(CDialog* parent = nullptr);
    std::u16string passwordText;

  protected:
    void DoDataExchange(framework::DataExchange& dx) override;
    bool OnInitDialog() override;

  private:
    void onPasswordOk();
    void onPasswordCancel();
};

class scanDialog : public framework::CDialog {
  public:
    explicit scanDialog(CDialog* parent = nullptr);
};
