// The toolkit-free part of the test driver.
#include "testing.h"

#include <chrono>
#include <map>
#include <memory>

#include "testing_ticks.h"
#include "toolkit.h"

namespace framework::testing {

namespace {

struct Entry {
    std::function<bool()> condition;  // empty for a repeating action
    // Shared, so that a tick keeps it alive through a cancel without copying what it holds.
    std::shared_ptr<std::function<void()>> action;
    bool running = false;
};

std::map<int, Entry>& watches() {
    static std::map<int, Entry> w;
    return w;
}

// The timer's id is also the map key, which is how watchTick gets from a tick back to its entry.
Watch start(int ms, Entry entry) {
    const int id = startTicks(ms);
    watches()[id] = std::move(entry);
    return Watch(id);
}

}  // namespace

void watchTick(int id) {
    auto it = watches().find(id);
    // A watch is not entered again while its action runs (an action may run a modal loop).
    if (it == watches().end() || it->second.running) return;
    if (it->second.condition) {
        if (!it->second.condition()) return;
        // The watch is over before its action runs.
        const auto action = std::move(it->second.action);
        // Cancelling erases the entry, so the action is moved out first; a modal loop inside the
        // action then cannot set this watch off again.
        Watch(id).cancel();
        (*action)();
        return;
    }
    it->second.running = true;
    const auto action = it->second.action;
    (*action)();
    // Looked up afresh, because the action may have cancelled its own watch, which leaves `it`
    // dangling.
    if (auto again = watches().find(id); again != watches().end()) again->second.running = false;
}

void Watch::cancel() {
    auto it = watches().find(id_);
    if (it == watches().end()) return;
    stopTicks(id_);
    watches().erase(it);
}

// Starts from begin() each round, since cancel() erases the entry it was given.
void cancelAllWatches() {
    while (!watches().empty()) Watch(watches().begin()->first).cancel();
}

// Polled every 5 ms; having a condition is what makes watchTick treat the entry as one that runs
// once.
Watch when(std::function<bool()> condition, std::function<void()> action) {
    return start(5, {std::move(condition), std::make_shared<std::function<void()>>(std::move(action))});
}

Watch every(int ms, std::function<void()> action) {
    return start(ms, {{}, std::make_shared<std::function<void()>>(std::move(action))});
}

int shownCount(int templateId) { return timesShown(templateId); }

CDialog* activeModal() {
    const auto& dialogs = modalDialogs();
    if (dialogs.empty() || !dialogs.back()->IsWindowVisible()) return nullptr;
    return dialogs.back();
}

// The action can dereference activeModal() because watchTick runs it in the same tick in which the
// condition found the dialog.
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
                      // Works on a copy, so that a change to the list while dialogs end cannot
                      // upset the loop; going from the back ends the innermost run first.
                      auto dialogs = modalDialogs();
                      for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) (*it)->EndDialog(-1);
                  });
}

// Does nothing when the timeout has already fired, as its entry is gone by then.
ModalWatchdog::~ModalWatchdog() { watch_.cancel(); }

std::vector<MenuItem> openMenuItems() {
    const OpenMenu& menu = openMenu();
    return menu.items ? *menu.items : std::vector<MenuItem>();
}

void chooseFromOpenMenu(int id) {
    if (!openMenu().items) return;
    // Stored before the menu closes, so that popUp finds the choice when it returns.
    openMenu().pendingChoice = id;
    closeOpenMenu();
}

}  // namespace framework::testing
