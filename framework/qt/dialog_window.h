// The Qt window of a dialog: a QDialog whose controls are Qt widgets made from the template.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <map>
#include <set>
#include <string_view>

#include "framework/cdialog.h"

class QTimer;

namespace framework {

// The object name of a dialog's control ("controlNNNN"), by which tools find it.
QString controlName(int controlId);

inline QString qtext(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

class DialogWindow : public QDialog {
  public:
    DialogWindow(CDialog& dialog, const res::DialogTemplate& t, QWidget* parent);

    int runModal();
    // Shows the window without a modal run; false when it ended while initialising.
    bool showModeless();
    void endModal(int code);
    QWidget* control(int id) const;
    template <class W>
    W* item(int id) const {
        return qobject_cast<W*>(control(id));
    }
    void setReturnCommand(QWidget* box, int id);
    // Carries out a command of the dialog (as a button or a menu would).
    void command(int id) { dialog_.command(id); }
    void armTimer(int id, int ms);
    void disarmTimer(int id);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  public:
    // A band showed (taller > 0) or hid: the window's smallest size and size follow.
    void bandsChanged(int taller);

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override { dialog_.command(IDCANCEL); }
    void accept() override { dialog_.command(IDOK); }

  private:
    void layOut();
    void buildControls();
    void focusFirstControl();
    void popUpMenu(int id, QPoint at);
    QWidget* makeControl(const res::ControlTemplate& c, const QString& text);

    CDialog& dialog_;
    const res::DialogTemplate& template_;
    std::map<int, QWidget*> controls_;
    std::map<int, QTimer*> timers_;
    std::map<int, QRect> templateRects_;  // of a resizable dialog's controls
    QSize templateSize_;
    std::set<QObject*> enterToDialog_;        // boxes whose Enter is the dialog's
    std::map<QObject*, int> returnCommands_;  // boxes whose Enter runs a command
    int defaultButton_ = IDOK;
    bool built_ = false;
};

}  // namespace framework
