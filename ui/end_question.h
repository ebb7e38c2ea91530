// The question asked before the program or a terminal ends with something still at work
// or not kept: 終了 ends, 続行 (the default, and Escape) goes on.
#pragma once

#include "framework/cdialog.h"

namespace ui {

// Whether the user chose to end; `textId` says what would be lost.
bool askToEnd(framework::CDialog& owner, int textId);

}  // namespace ui
