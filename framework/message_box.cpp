#include "message_box.h"

#include "application.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "toolkit.h"
#include "ui_thread.h"

namespace framework {

namespace {
std::function<void(int)>& capture() {
    static std::function<void(int)> c;
    return c;
}
}  // namespace

void setMessageBoxCapture(std::function<void(int)> c) { capture() = std::move(c); }

namespace {
thread_local const CDialog* tOwner = nullptr;  // the dialog whose handler runs on this thread
}  // namespace

MessageOwner::MessageOwner(const CDialog* dialog) : previous_(tOwner) { tOwner = dialog; }
MessageOwner::~MessageOwner() { tOwner = previous_; }
const CDialog* messageOwner() { return tOwner; }

void AfxMessageBox(int stringId, std::u16string_view text) {
    // A message met on a worker thread is shown by the user-interface thread, which owns
    // every window; the worker waits for OK as it would for its own box. Its owner is the
    // dialog whose handler met it (none on a worker).
    runOnUiThread([stringId, text = std::u16string(text), owner = tOwner] {
        const MessageOwner scope(owner);
        if (capture()) {
            capture()(stringId);
            return;
        }
        showMessageBox(text, platform::utf8ToUtf16(programName()), owner);
    });
}

void AfxMessageBox(int stringId) {
    const char* text = res::loadString(stringId);
    AfxMessageBox(stringId, platform::utf8ToUtf16(text ? text : ""));
}

}  // namespace framework
