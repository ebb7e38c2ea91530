// The search sequence: the password prompt, the progress dialog, the device search and
// the serial-port list, run by a worker thread while the main window waits.
#include <chrono>
#include <thread>

#include "framework/ui_thread.h"
#include "main_dialog.h"
#include "search_dialogs.h"

void CVXNL48Dlg::onRescan() {
    selectedDevice.clear();
    UpdateData(false);
    updateControlStates();
    if (searchThread) return;  // a sequence runs already
    workerDone_ = false;
    searchThread = std::make_unique<std::thread>(searchWorker, this);
}

void searchWorker(CVXNL48Dlg* window) {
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
    if (code == framework::IDCANCEL) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    window->PostMessage(WM_SEARCH_FINISHED);
    window->workerDone_ = true;
}

long CVXNL48Dlg::onSearchStarted() {
    searchProgressDialog().DoModal();
    return 0;
}

long CVXNL48Dlg::onSearchFinished() {
    if (searchThread) {
        searchThread->join();  // it has posted this message as its last step
        searchThread.reset();
    }
    searchProgressDialog().EndDialog(0);
    updateControlStates();
    UpdateData(false);
    return 0;
}
