// The search sequence: the password prompt, the progress dialog, the device search and
// the serial-port list, run by one worker thread at a time while the main window waits.
//
// The sequence owns its worker, the worker's done flag, the calls the worker makes on the
// window (each carried out on the user-interface thread while the worker waits), and the
// rule for a window that closes while its worker still runs. The main window's handlers
// only forward to it.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

class CVXNL48Dlg;
namespace discovery {
class SearchNetwork;
}

class SearchSequence {
  public:
    explicit SearchSequence(CVXNL48Dlg& window) : window_(window) {}
    // Serves the worker's calls until it has returned, then joins it.
    ~SearchSequence();
    SearchSequence(const SearchSequence&) = delete;
    SearchSequence& operator=(const SearchSequence&) = delete;

    // Starts a sequence unless one runs.
    void start();
    // The worker's last message has come: the worker is joined and the mark cleared.
    void finished();
    // The device search and the serial-port list, on the worker, against the window.
    void searchDevices();
    void listSerialPorts();

    // True while a sequence runs (its mark is set).
    bool running() const { return thread_ != nullptr; }
    // True when a worker has been started and has not yet returned.
    bool workerAlive() const { return thread_ && !done_; }
    // A worker still running when the program's window has closed (its progress dialog
    // was closed early) works for a window that is gone: the program ends at once, and
    // the worker with it. Returns only when no worker runs.
    void endProgramIfWorkerRuns() const;

  private:
    void run();
    // The network and the clock of the search (also of the pause after a cancelled prompt).
    static discovery::SearchNetwork& network();

    CVXNL48Dlg& window_;
    std::unique_ptr<std::thread> thread_;  // the mark of the running worker
    std::atomic<bool> done_{false};
};
