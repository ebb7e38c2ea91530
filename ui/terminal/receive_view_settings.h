// What a terminal's receive view shows of the history: text in an encoding or a hex dump,
// with or without each row's arrival time, the moments the link was lost and reconnected,
// and (the local echo) what was sent. The rows themselves are receive_rows.h's.
#pragma once

#include "platform/locale_codec.h"

namespace ui {

enum class ReceiveViewKind { Text, Hex };

struct ReceiveViewSettings {
    ReceiveViewKind kind = ReceiveViewKind::Text;
    platform::TextEncoding encoding = platform::TextEncoding::System;
    bool timeStamps = false;
    bool markers = false;    // rows for the moments the link went and came back (also with time stamps)
    bool localEcho = false;  // what was sent, too
    bool escapes = false;    // the text view reads escape sequences: each line as a terminal leaves it
    bool operator==(const ReceiveViewSettings&) const = default;
};

}  // namespace ui
