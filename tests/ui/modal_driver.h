// Drives modal dialogs from a test: actions run when a given dialog is up, since a modal
// run does not return to the test until the dialog ends.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing_support {

// Runs action once, as soon as the visible active modal dialog has the object name
// (dialogNNN for template NNN).
inline void whenShown(const QString& name, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start(5);
}

// Runs action once, when condition first holds (polled on the user-interface thread).
inline void when(std::function<bool()> condition, std::function<void()> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, condition, action] {
        if (!condition()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

}  // namespace testing_support
