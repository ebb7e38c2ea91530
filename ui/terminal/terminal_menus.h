// The terminal's two menus, built from a small state: the receive box's (views, encoding,
// copy, save and log, reconnection, a serial window's line) and the send box's (line
// breaks, Enter sends, hex, the local echo, a file send, editing). The tables of choices
// (encodings, line breaks) are here too, for the window to turn each command into its
// choice. Nothing here acts: the window carries the commands to the parts.
#pragma once

#include <vector>

#include "framework/cdialog.h"
#include "platform/locale_codec.h"
#include "res/strings.h"
#include "ui/terminal/receive_view_settings.h"
#include "ui/terminal/send_text.h"
#include "ui/terminal/terminal_ids.h"

namespace ui {

// A menu's choice: its command, its text, and the value it chooses.
template <class T>
struct Choice {
    int command, text;
    T value;
};
inline constexpr Choice<platform::TextEncoding> kEncodings[] = {
    {ID_ENCODING_SYSTEM, res::IDS_ENCODING_SYSTEM, platform::TextEncoding::System},
    {ID_ENCODING_UTF8, res::IDS_ENCODING_UTF8, platform::TextEncoding::Utf8},
    {ID_ENCODING_SHIFT_JIS, res::IDS_ENCODING_SHIFT_JIS, platform::TextEncoding::ShiftJis},
    {ID_ENCODING_EUC_JP, res::IDS_ENCODING_EUC_JP, platform::TextEncoding::EucJp},
    {ID_ENCODING_LATIN1, res::IDS_ENCODING_LATIN1, platform::TextEncoding::Latin1},
};
inline constexpr Choice<LineBreak> kLineBreaks[] = {
    {ID_LINE_CRLF, res::IDS_LINE_BREAK_CRLF, LineBreak::CrLf},
    {ID_LINE_CR, res::IDS_LINE_BREAK_CR, LineBreak::Cr},
    {ID_LINE_LF, res::IDS_LINE_BREAK_LF, LineBreak::Lf},
};

struct ReceiveMenuState {
    ReceiveViewSettings view{};
    bool saving = false, logging = false;
    bool lost = false, autoReconnect = false;
    bool hasLine = false;     // a serial window
    bool modemLines = false;  // its strip of modem lines shows
    bool canBreak = false;    // its port is open and no break runs
    bool macroButtons = false;
    bool screen = false;          // 端末画面 shows
    bool directInput = false;     // keys go to the device in the view over the history too
    bool backspaceBs = false;     // Backspace sends BS rather than DEL
    bool sharing = false;         // the link is served to other programs
    bool canShareAsPort = false;  // the system has pseudo-terminals
};
std::vector<framework::MenuItem> receiveMenu(const ReceiveMenuState& state);

struct SendMenuState {
    SendOptions options{};
    bool localEcho = false;
    bool sendingFile = false;
    bool canSendFile = false;  // the link is open
    bool paced = false;        // pauses are set between what is sent
    // The recent sends, newest first (at most ID_SEND_RECENT_LAST - ID_SEND_RECENT_FIRST + 1
    // of them are listed).
    std::vector<std::u16string> recentSends{};
};
// A send as the menu lists it: on one line (a line break shown as ↵), cut after 40
// characters with "…".
std::u16string recentSendLabel(const std::u16string& text);
std::vector<framework::MenuItem> sendMenu(const SendMenuState& state);

}  // namespace ui
