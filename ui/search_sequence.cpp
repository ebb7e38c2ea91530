#include "search_sequence.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/ui_thread.h"
#include "main_dialog.h"
#include "search_dialogs.h"

SearchSequence::~SearchSequence() {
    // The worker uses the window until it returns; serve its calls until then.
    while (workerAlive()) {
        framework::serveUiThreadCalls(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (thread_ && thread_->joinable()) thread_->join();
}

void SearchSequence::start() {
    if (thread_) return;  // a sequence runs already
    done_ = false;
    thread_ = std::make_unique<std::thread>([this] { run(); });
}

void SearchSequence::run() {
    CVXNL48Dlg* window = &window_;
    framework::runOnUiThread([window] { window->searchPassword.clear(); });
    // Windows belong to the user-interface thread: it runs the prompt while this thread
    // waits for the end code.
    const int code = framework::runOnUiThread([window] {
        passwordDialog prompt(window);
        return prompt.DoModal();
    });
    window->PostMessage(WM_SEARCH_STARTED);
    if (code == framework::IDOK) window->searchDevices();
    window->listSerialPorts();
    // A cancelled prompt still shows the progress dialog for a moment.
    if (code == framework::IDCANCEL) CVXNL48Dlg::network().sleepMs(500);
    window->PostMessage(WM_SEARCH_FINISHED);
    done_ = true;
}

void SearchSequence::finished() {
    if (!thread_) return;
    thread_->join();  // it has posted the message as its last step
    thread_.reset();
}

void SearchSequence::endProgramIfWorkerRuns() const {
    if (!workerAlive()) return;
    std::fflush(nullptr);
    std::_Exit(0);
}
