/*
 * Names the running executable and keeps a lock under that name while the dialog runs; a process
 * that finds the lock held asks the holder to raise its window, then returns. The lock is declared
 * first, so it outlives the dialog and the notifier that use it.
 */
#include "app.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <climits>
#include <cstdio>

#include "platform/instance_lock.h"
#include "ui/main_dialog.h"

std::string executableName() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = n > 0 ? std::string(path, n) : std::string("vxnl48");
    // Without a slash, npos + 1 wraps to 0 and the whole name stays.
    name = name.substr(name.find_last_of('/') + 1);
    // A leading dot is no extension: "a.b.c" becomes "a.b", ".a" stays.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool CVXNL48App::InitInstance() {
    platform::InstanceLock lock(executableName());
    if (lock.heldElsewhere()) {
        lock.askFirstCopyToRaise();
        return false;
    }

    CVXNL48Dlg dialog;
    std::unique_ptr<QSocketNotifier> raiseRequests;
    if (lock.listenFd() >= 0) {
        raiseRequests = std::make_unique<QSocketNotifier>(lock.listenFd(), QSocketNotifier::Read);
        QObject::connect(raiseRequests.get(), &QSocketNotifier::activated, [&] {
            if (!lock.takeRaiseRequest() || !dialog.IsWindowVisible()) return;
            dialog.BringToFront();
        });
    }
    dialog.DoModal();

    dialog.search().endProgramIfWorkerRuns();
    return false;
}
