// The question asked before the program or a terminal ends with something still at work
// or not kept: 終了 ends, 続行 (the default, and Escape) goes on.
#pragma once

#include <cstddef>

#include "framework/cdialog.h"

namespace ui {

// Whether the user chose to end; `textId` says what would be lost.
bool askToEnd(framework::CDialog& owner, int textId);
// Before a paste of `lines` lines goes to the device: 送信 sends, キャンセル (the default,
// and Escape) does not.
bool askToPaste(framework::CDialog& owner, std::size_t lines);

}  // namespace ui
