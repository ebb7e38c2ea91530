// The terminal window's numbers: the commands of its two menus and its timers, each in one
// list so that no two share a number. The window's private messages are in
// ui/private_messages.h, with the other windows'.
#pragma once

namespace ui {

// The commands of the boxes' menus.
enum TerminalCommand {
    // The receive box's menu.
    ID_VIEW_TEXT = 40001,
    ID_VIEW_HEX,
    ID_VIEW_TIMES,
    ID_VIEW_ESCAPES,
    ID_SCREEN,
    ID_DIRECT_INPUT,
    ID_BACKSPACE_BS,
    ID_PASTE_TO_DEVICE,
    ID_FONT,
    ID_ENCODING_SYSTEM,
    ID_ENCODING_UTF8,
    ID_ENCODING_SHIFT_JIS,
    ID_ENCODING_EUC_JP,
    ID_ENCODING_LATIN1,
    ID_COPY,
    ID_SELECT_ALL,
    ID_SAVE,
    ID_LOG,
    // The send box's menu.
    ID_LINE_CRLF,
    ID_LINE_CR,
    ID_LINE_LF,
    ID_ENTER_SENDS,
    ID_HEX_SEND,
    ID_SEND_CUT,
    ID_SEND_COPY,
    ID_SEND_PASTE,
    ID_SEND_SELECT_ALL,
    ID_SEND_LINE,  // Enter in the send box, when it sends
    // The receive box's menu again.
    ID_RECONNECT,
    ID_AUTO_RECONNECT,
    ID_LINE_SETTINGS,  // a serial window's line
    // The send box's menu again.
    ID_LOCAL_ECHO,
    ID_SEND_FILE,  // and its cancel, while one goes out
    // The receive box's menu again, and the keys of the find bar.
    ID_FIND,
    ID_FIND_NEXT,        // Enter in the find text, F3
    ID_FIND_PREVIOUS,    // Shift+F3
    ID_RECEIVE_RESIZED,  // the receive view's size changed
    // The send box's menu: the macro file.
    ID_MACROS_LOAD,
    ID_MACROS_SAVE,
    ID_PACING,
    // The receive box's menu: a serial window's modem lines and break; the macros' buttons.
    ID_MODEM_LINES,
    ID_SEND_BREAK,
    ID_MACRO_BUTTONS,
    // The send box's menu: the macro window.
    ID_MACRO_WINDOW,
    // The receive box's menu: the link served to other programs.
    ID_SHARE_AS_PORT,
    ID_SHARE_ON_NETWORK,
    ID_SHARE_END,
    ID_SHARE_COPY_NAME,
    // A file sent or received by a protocol (transfer::Protocol's order).
    ID_SEND_BY_FIRST,
    ID_SEND_BY_LAST = ID_SEND_BY_FIRST + 3,
    ID_RECEIVE_BY_FIRST,
    ID_RECEIVE_BY_LAST = ID_RECEIVE_BY_FIRST + 3,
    // The send box's menu: the recent sends, newest first.
    ID_SEND_RECENT_FIRST = 40200,
    ID_SEND_RECENT_LAST = ID_SEND_RECENT_FIRST + 19,
};

// The window's timers.
enum TerminalTimer {
    kShowTimer = 1,   // the receive box shows what arrived
    kSaveTimer,       // a save's progress in the title
    kReconnectTimer,  // the next try to reconnect by itself
    kFileTimer,       // a file send hands the link more
    kFilterTimer,     // the filter goes on through rows it has not looked at
    kTakeTimer,       // the window takes what arrived, while a stream comes
    kRepeatTimer,     // a repeating macro is looked at
    kModemTimer,      // the modem lines' lamps follow the port
    kBreakTimer,      // a break ends
    kCopyTimer,       // a copy takes the next rows of its selection
    kShareTimer,      // the modem lines go to the program the link is served to
    kTransferTimer,   // a file transfer's time-outs and its strip
};

}  // namespace ui
