// For the benchmarks, on either toolkit: the way to a terminal window, and the memory in use.
#pragma once

#include <functional>

#include "discovery/scripted_network.h"
#include "framework/testing.h"
#include "ui/main_dialog.h"
#include "ui/terminal/terminal_dialog.h"

// after the program's headers, whose names the system's macros would change
#include "bench/resident_memory.h"

namespace bench {

namespace drive = framework::testing;

// Runs the main window with one found device and one serial port; `inTerminal` is called
// with the terminal window that `button` opens and must end it; the main window ends then.
inline void withTerminal(int button, std::function<void(framework::CDialog&)> inTerminal) {
    testing_support::ScriptedNetwork net;
    net.table = {{{127, 0, 0, 1}, true, "lo"}};
    net.datagrams[{127, 0, 0, 1}] = {testing_support::reply({127, 0, 0, 1}, 1)};
    CVXNL48Dlg::searchNetwork = &net;
    CVXNL48Dlg dialog;
    int stage = 0;
    auto modalWith = [](int templateId) {
        framework::CDialog* m = drive::activeModal();
        return m && m->templateId() == templateId ? m : nullptr;
    };
    drive::Watch poll;
    std::function<void()> step = [&] {
        if (stage == 0 && modalWith(res::IDD_PASSWORD)) {
            drive::clickLater(*drive::activeModal(), framework::IDOK);
            stage = 1;
        } else if (stage == 1 && modalWith(res::IDD_MAIN) && !dialog.searchRunning()) {
            dialog.deviceList().setSelected(0, true);
            drive::clickLater(dialog, button);
            stage = 2;
        } else if (stage == 2 && !dialog.terminals().windows().empty() &&
                   dialog.terminals().windows().front()->IsWindowVisible() &&
                   !dialog.terminals().windows().front()->connecting()) {
            stage = 3;
            poll.cancel();
            poll = drive::every(200, step);  // stays out of the idle figures
            inTerminal(*dialog.terminals().windows().front());
        } else if (stage == 3 && dialog.terminals().windows().empty()) {
            dialog.EndDialog(framework::IDCANCEL);
            stage = 4;
        }
    };
    poll = drive::every(10, step);
    dialog.DoModal();
    poll.cancel();
    CVXNL48Dlg::searchNetwork = nullptr;
}

}  // namespace bench
