// Messages by text identifier: a modal box with an OK button, the exclamation icon and the
// program's name as caption, owned by the active window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace framework {

void AfxMessageBox(int stringId);
// The message of that identifier with its text made by the caller (a line number filled
// in); a capture sees the identifier.
void AfxMessageBox(int stringId, std::u16string_view text);

// Tests replace the box with a capture; an empty function restores the box.
void setMessageBoxCapture(std::function<void(int stringId)> capture);

}  // namespace framework
