// Drives modal dialogs from a test: actions run when a given dialog is up, since a modal
// run does not return to the test until the dialog ends.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace testing_support {

// Both return the polling timer; deleting it cancels an action that has not run.

// Runs action once, as soon as the visible active modal dialog has the object name
// (dialogNNN for template NNN).
inline QTimer* whenShown(const QString& name, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start(5);
    return timer;
}

// Runs action once, when condition first holds (polled on the user-interface thread).
inline QTimer* when(std::function<bool()> condition, std::function<void()> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, condition, action] {
        if (!condition()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
    return timer;
}

// Ends every modal run with a failure if the test has not ended them within 20 s, so
// that a test that goes wrong cannot hang. Lives as long as the returned timer.
inline std::unique_ptr<QTimer> modalWatchdog() {
    auto watchdog = std::make_unique<QTimer>();
    watchdog->setSingleShot(true);
    QObject::connect(watchdog.get(), &QTimer::timeout, [] {
        ADD_FAILURE() << "timed out";
        while (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) m->done(-1);
    });
    watchdog->start(20000);
    return watchdog;
}

}  // namespace testing_support
