// The windows' hooks as a test sets them: for the test's own time, restored when it ends.
#pragma once

#include <utility>
#include <vector>

#include "framework/message_box.h"

namespace testing_support {

// Gives `hook` a value until this object goes, then the value it had before.
template <class T>
class ScopedHook {
  public:
    ScopedHook(T& hook, T value) : hook_(hook), saved_(std::exchange(hook, std::move(value))) {}
    ~ScopedHook() { hook_ = std::move(saved_); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

  private:
    T& hook_;
    T saved_;
};

// Message boxes are captured into `ids` instead of shown, until this object goes.
class CapturedMessages {
  public:
    explicit CapturedMessages(std::vector<int>& ids) {
        framework::setMessageBoxCapture([&ids](int id) { ids.push_back(id); });
    }
    ~CapturedMessages() { framework::setMessageBoxCapture(nullptr); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
};

}  // namespace testing_support
