#include <windows.h>

#include "dialog_window.h"
#include "framework/application.h"
#include "framework/message_box.h"
#include "framework/ui_thread.h"
#include "platform/utf.h"
#include "res/strings.h"

namespace framework {
namespace {
std::function<void(int)>& capture() {
    static std::function<void(int)> c;
    return c;
}
}  // namespace

void setMessageBoxCapture(std::function<void(int)> c) { capture() = std::move(c); }

void AfxMessageBox(int stringId) {
    // A message met on a worker thread is shown by the user-interface thread, which owns
    // every window; the worker waits for OK as it would for its own box.
    runOnUiThread([stringId] {
        if (capture()) {
            capture()(stringId);
            return;
        }
        const char* text = res::loadString(stringId);
        const std::u16string message = platform::utf8ToUtf16(text ? text : "");
        const std::u16string caption = platform::utf8ToUtf16(programName());
        ::MessageBoxW(::GetActiveWindow(), wide(message), wide(caption), MB_OK | MB_ICONEXCLAMATION);
    });
}

}  // namespace framework
