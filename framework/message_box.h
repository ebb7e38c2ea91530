// Messages by text identifier: a modal box with an OK button, the exclamation icon and the
// program's name as caption, owned by the active window.
#pragma once

#include <functional>

namespace framework {

void AfxMessageBox(int stringId);

// Tests replace the box with a capture; an empty function restores the box.
void setMessageBoxCapture(std::function<void(int stringId)> capture);

}  // namespace framework
