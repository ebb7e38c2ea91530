// vxnl48-screenshots DIR: runs the real main window through a search sequence and the
// terminal over both links, and saves a picture of each window as the user sees it: the
// password prompt, the search progress, the main window before and after selecting a
// row, and the terminal over TCP and over the serial port after an exchange.
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <vector>

#include "ui/main_dialog.h"

namespace {

QWidget* modalNamed(const char* name) {
    QWidget* m = QApplication::activeModalWidget();
    return m && m->isVisible() && m->objectName() == QLatin1String(name) ? m : nullptr;
}

void press(QWidget* dialog, int id) {
    if (auto* b = dialog->findChild<QPushButton*>(framework::controlName(id)))
        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);  // a modal run may follow
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxnl48-screenshots DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QApplication::setApplicationName(QStringLiteral("vxnl48"));
    auto save = [&](QWidget* w, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        w->grab().save(path);
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    };

    CVXNL48Dlg dialog;
    QWidget* terminal = nullptr;
    // Each step runs when its condition holds, then the next one is armed.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    auto terminalSteps = [&](int button, const char* picture, const char* text) {
        return std::vector<Step>{
            {[&] { return modalNamed("dialog102") != nullptr; },
             [&, button] { press(&dialog, button); }},
            {[&] { return (terminal = modalNamed("dialog138")) != nullptr; },
             [&, text] {
                 terminal->findChild<QPlainTextEdit*>(framework::controlName(res::IDC_SEND_BOX))
                     ->setPlainText(QString::fromUtf8(text));
                 press(terminal, res::IDC_SEND);
             }},
            {[&] {
                 return !terminal
                             ->findChild<QPlainTextEdit*>(
                                 framework::controlName(res::IDC_RECEIVE_BOX))
                             ->toPlainText()
                             .isEmpty();
             },
             [&, picture] {
                 terminal->findChild<QPlainTextEdit*>(framework::controlName(res::IDC_SEND_BOX))
                     ->setPlainText(QStringLiteral("..."));
                 save(terminal, picture);
                 press(terminal, res::IDC_DISCONNECT);
             }},
        };
    };
    std::vector<Step> steps = {
        {[] { return modalNamed("dialog132") != nullptr; },
         [&] {
             save(QApplication::activeModalWidget(), "password-prompt");
             press(QApplication::activeModalWidget(), 1);
         }},
        {[] { return modalNamed("dialog135") != nullptr; },
         [&] { save(QApplication::activeModalWidget(), "search-progress"); }},
        {[&] { return modalNamed("dialog102") && !dialog.searchRunning(); },
         [&] {
             save(&dialog, "main-window");
             if (dialog.deviceList->topLevelItemCount() > 0)
                 dialog.deviceList->topLevelItem(0)->setSelected(true);
         }},
        {[] { return true; }, [&] { save(&dialog, "main-window-selected"); }},
    };
    for (auto& s : terminalSteps(res::IDC_CONNECT_TCP, "terminal-tcp", "こんにちは VX-NL48\n"))
        steps.push_back(s);
    for (auto& s :
         terminalSteps(res::IDC_CONNECT_SERIAL, "terminal-serial", "hello over the serial port\n"))
        steps.push_back(s);
    steps.push_back({[] { return modalNamed("dialog102") != nullptr; },
                     [&] { dialog.EndDialog(framework::IDCANCEL); }});

    std::size_t next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (next < steps.size() && steps[next].ready()) steps[next++].act();
    });
    poll.start(100);
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "vxnl48-screenshots: a window did not appear in time\n");
        std::exit(1);
    });
    dialog.DoModal();
    return 0;
}
