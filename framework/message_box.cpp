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

void AfxMessageBox(int stringId, std::u16string_view text) {
    runOnUiThread([stringId, text = std::u16string(text)] {
        if (capture()) {
            capture()(stringId);
            return;
        }
        showMessageBox(text, platform::utf8ToUtf16(programName()));
    });
}

void AfxMessageBox(int stringId) {
    // A message met on a worker thread is shown by the user-interface thread, which owns
    // every window; the worker waits for OK as it would for its own box.
    runOnUiThread([stringId] {
        if (capture()) {
            capture()(stringId);
            return;
        }
        const char* text = res::loadString(stringId);
        showMessageBox(platform::utf8ToUtf16(text ? text : ""),
                       platform::utf8ToUtf16(programName()));
    });
}

}  // namespace framework
