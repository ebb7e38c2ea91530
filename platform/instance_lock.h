// The rule that one copy of the program runs per user and executable name: an abstract
// Unix socket named after both, which holds no file on disk and goes with the process.
//
// Anyone on the machine can take an abstract name first, so a name held by someone else
// must never keep the program from running: a copy counts as the first copy only when it
// answers within a short time and runs as the same user. Otherwise this copy runs without
// the lock.
#pragma once

#include <string>

namespace platform {

class InstanceLock {
  public:
    // Tries to become the first copy for this user and name (letter case kept).
    explicit InstanceLock(const std::string& executableName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when a copy of the same user already holds the name.
    bool heldElsewhere() const { return firstCopy_ >= 0; }
    // The listening descriptor of the first copy (-1 otherwise), to watch for requests.
    int listenFd() const { return fd_; }

    // First copy: accepts one pending request. True when it comes from the same user and
    // asks to raise the window; requests from other users are ignored.
    bool takeRaiseRequest();
    // Second copy: asks the first to raise its main window. True when the request went out.
    bool askFirstCopyToRaise();

  private:
    int fd_ = -1;         // the first copy's listening socket
    int firstCopy_ = -1;  // a second copy's connection to the first copy
};

}  // namespace platform
