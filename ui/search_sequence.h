// The search sequence: the password prompt, the progress dialog, the device search and
// the serial-port list, run by one worker thread at a time while the main window waits.
//
// The sequence owns its worker, the worker's done flag and the rule for a window that
// closes while its worker still runs. The worker calls the window's search and port list
// (which reach the controls through the user-interface thread); the window's handlers only
// forward to the sequence, never the other way round.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

class CVXNL48Dlg;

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

    CVXNL48Dlg& window_;
    std::unique_ptr<std::thread> thread_;  // the mark of the running worker
    std::atomic<bool> done_{false};
};
