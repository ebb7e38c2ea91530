// What a transfer's end and a received file's fate say to the user, as the program's
// texts (res/strings.h), for the window and the console alike.
#pragma once

#include <string>

#include "folder_sink.h"
#include "transfer.h"

namespace transfer {

// The text identifier of how a transfer that did not end whole ended.
int endText(const Status& status, bool sending);
// A received file's fate, in UTF-8.
std::string noteText(const FolderSink::Note& note);

}  // namespace transfer
