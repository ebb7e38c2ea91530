#include <string>

#include "dialog_window.h"
#include "framework/toolkit.h"

namespace framework {

void showMessageBox(const std::u16string& text, const std::u16string& caption, const CDialog* dialog) {
    HWND owner = dialog && dialog->IsWindowVisible() ? dialog->window().hwnd() : ::GetActiveWindow();
    ::MessageBoxW(owner, wide(text), wide(caption), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace framework
