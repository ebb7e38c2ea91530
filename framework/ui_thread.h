// Calls from worker threads onto the user-interface thread, which waits for them: the
// counterpart of a synchronous window message.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <type_traits>

namespace framework {

// Runs fn on the user-interface thread and returns its result; called there, it runs at
// once. The caller waits until the user-interface thread has run it.
template <class Fn>
auto runOnUiThread(Fn&& fn) -> std::invoke_result_t<Fn> {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) return fn();
    if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
        QMetaObject::invokeMethod(app, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
    } else {
        std::invoke_result_t<Fn> result{};
        QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace framework
