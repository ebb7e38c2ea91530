// The toolkit-free part of the test driver.
#include "testing.h"

#include <chrono>

#include "toolkit.h"

namespace framework::testing {

int shownCount(int templateId) { return timesShown(templateId); }

CDialog* activeModal() {
    const auto& dialogs = modalDialogs();
    if (dialogs.empty() || !dialogs.back()->IsWindowVisible()) return nullptr;
    return dialogs.back();
}

Watch whenShown(int templateId, std::function<void(CDialog&)> action) {
    return when(
        [templateId] {
            CDialog* d = activeModal();
            return d && d->templateId() == templateId;
        },
        [action] { action(*activeModal()); });
}

ModalWatchdog::ModalWatchdog(std::function<void()> onTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    watch_ = when([deadline] { return std::chrono::steady_clock::now() > deadline; },
                  [onTimeout] {
                      onTimeout();
                      auto dialogs = modalDialogs();
                      for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
                          (*it)->EndDialog(-1);
                  });
}

ModalWatchdog::~ModalWatchdog() { watch_.cancel(); }

}  // namespace framework::testing
