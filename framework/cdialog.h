// A small dialog framework over Qt Widgets: dialogs built from a template, controls found
// by numeric identifier, a modal run with end codes, data exchange between members and
// controls, the default OK and Cancel actions on Enter and Escape, command handlers bound
// by control identifier, and private messages posted by value.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>

#include "res/dialog_templates.h"

namespace framework {

// The object name of a dialog's control, by which tests and tools find it.
QString controlName(int controlId);

using res::IDCANCEL;
using res::IDOK;

// WM_APP; private messages are numbered WM_APP + n.
constexpr int WM_APP = 0x8000;

class CDialog;

// Moves member strings to and from edit controls: to the controls when saving is false,
// to the members when it is true.
class DataExchange {
  public:
    DataExchange(CDialog& dialog, bool save) : dialog_(dialog), save_(save) {}
    bool saving() const { return save_; }
    void text(int controlId, QString& member);

  private:
    CDialog& dialog_;
    bool save_;
};

class CDialog : public QDialog {
    Q_OBJECT
  public:
    CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally and returns the code it ended with. OnInitDialog runs before
    // the window is shown; a dialog that ends there is never shown. Returns -1 when the
    // dialog cannot be created.
    int DoModal();
    // Ends the modal run with the code. Does nothing when the dialog is not running.
    void EndDialog(int code);

    bool UpdateData(bool save);
    QWidget* GetDlgItem(int id) const;
    template <class W>
    W* item(int id) const {
        return qobject_cast<W*>(GetDlgItem(id));
    }
    void EnableItem(int id, bool enable);

    // Posts a private message to this dialog from any thread; its handler runs on the
    // user-interface thread, after the calls and messages posted before it.
    void PostMessage(int message);

  protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}
    virtual void OnOK();
    virtual void OnCancel();

    // Handlers of a control's command (a button click, Enter, Escape) and of private messages.
    void onCommand(int id, std::function<void()> handler) { commands_[id] = std::move(handler); }
    void onMessage(int message, std::function<long()> handler) {
        messages_[message] = std::move(handler);
    }
    void command(int id);

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override { command(IDCANCEL); }
    void accept() override { command(IDOK); }

  private:
    void buildControls();
    QWidget* makeControl(const res::ControlTemplate& c, const QString& text);

    const res::DialogTemplate& template_;
    std::map<int, QWidget*> controls_;
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<long()>> messages_;
    int defaultButton_ = IDOK;
    bool built_ = false;
    bool running_ = false;  // between the start of DoModal and its end
    bool initialising_ = false;
    bool endedDuringInit_ = false;
    int endCode_ = 0;
};

}  // namespace framework
