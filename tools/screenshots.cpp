// vxnl48-screenshots DIR: runs the real main window through one search sequence and saves
// a picture of each window as the user sees it: the password prompt, the progress dialog,
// the main window with its results, and the same with the first row selected.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <set>

#include "ui/main_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxnl48-screenshots DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QApplication::setApplicationName(QStringLiteral("vxnl48"));
    std::set<QString> saved;
    auto save = [&](QWidget* w, const QString& name) {
        if (saved.count(name)) return;
        saved.insert(name);
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        w->grab().save(path);
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    };

    CVXNL48Dlg dialog;
    int settled = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->objectName() == QStringLiteral("dialog132")) {
            save(modal, QStringLiteral("password-prompt"));
            QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
        } else if (modal && modal->isVisible() && modal->objectName() == QStringLiteral("dialog135")) {
            save(modal, QStringLiteral("search-progress"));
        } else if (modal == &dialog && !dialog.searchRunning() && saved.count("search-progress")) {
            if (++settled < 5) return;  // let the window repaint after the search
            save(&dialog, QStringLiteral("main-window"));
            if (dialog.deviceList->topLevelItemCount() > 0) {
                dialog.deviceList->topLevelItem(0)->setSelected(true);
                QApplication::processEvents();
                save(&dialog, QStringLiteral("main-window-selected"));
            }
            dialog.EndDialog(framework::IDCANCEL);
        }
    });
    poll.start(50);
    dialog.DoModal();
    return 0;
}
