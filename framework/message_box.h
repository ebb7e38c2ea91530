// Messages by text identifier: a modal box with an OK button, the exclamation icon and the
// program's name as caption, owned by the dialog whose handler shows it (and shown over
// it, whichever window is active), or elsewhere by the active window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace framework {

class CDialog;

void AfxMessageBox(int stringId);
// The message of that identifier with its text made by the caller (a line number filled
// in); a capture sees the identifier.
void AfxMessageBox(int stringId, std::u16string_view text);

// Tests replace the box with a capture; an empty function restores the box.
void setMessageBoxCapture(std::function<void(int stringId)> capture);

// While a handler of `dialog` runs (on the user-interface thread), the messages shown are
// that dialog's. The framework sets it around every handler it calls.
class MessageOwner {
  public:
    explicit MessageOwner(const CDialog* dialog);
    ~MessageOwner();
    MessageOwner(const MessageOwner&) = delete;
    MessageOwner& operator=(const MessageOwner&) = delete;

  private:
    const CDialog* previous_;
};
// The dialog that owns a message shown now (a capture may ask), or none.
const CDialog* messageOwner();

}  // namespace framework
