// The rule that one copy of the program runs per user and executable name: an abstract
// Unix socket named after both, which holds no file on disk and goes with the process.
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

    // True when another copy already holds the name.
    bool heldElsewhere() const { return fd_ < 0 && held_; }
    // The listening descriptor of the first copy (-1 otherwise), to watch for requests.
    int listenFd() const { return fd_; }

    // First copy: accepts one pending request. True when it comes from the same user and
    // asks to raise the window; requests from other users are ignored.
    bool takeRaiseRequest();
    // Second copy: asks the first to raise its main window. True when the request went out.
    bool askFirstCopyToRaise();

  private:
    std::string address_;
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace platform
