// Dialog templates: the windows' controls, texts and geometry in dialog units.
#pragma once

#include <cstdint>
#include <vector>

// The system's headers of Windows name the same identifiers as macros; the names here stay
// ours wherever those headers come first.
#pragma push_macro("IDOK")
#pragma push_macro("IDCANCEL")
#undef IDOK
#undef IDCANCEL

namespace res {

enum class ControlKind { PushButton, Edit, Static, GroupBox, ListView, ComboBox, RowView, CheckBox };

// The styles that change what a control does; the names follow the usual dialog styles.
enum ControlStyle : std::uint32_t {
    kTabStop = 1u << 0,
    kDefaultButton = 1u << 1,   // BS_DEFPUSHBUTTON
    kReadOnly = 1u << 2,        // ES_READONLY
    kPassword = 1u << 3,        // ES_PASSWORD
    kCenter = 1u << 4,          // ES_CENTER / SS_CENTER
    kMultiLine = 1u << 5,       // ES_MULTILINE
    kWantReturn = 1u << 6,      // ES_WANTRETURN
    kVScroll = 1u << 7,         // WS_VSCROLL
    kBorder = 1u << 8,          // WS_BORDER
    kReportView = 1u << 9,      // LVS_REPORT
    kShowSelAlways = 1u << 10,  // LVS_SHOWSELALWAYS
    kDropDownList = 1u << 11,   // CBS_DROPDOWNLIST
    kSort = 1u << 12,           // CBS_SORT
    kAutoHScroll = 1u << 13,    // ES_AUTOHSCROLL
    kAutoVScroll = 1u << 14,    // ES_AUTOVSCROLL
    kDropDown = 1u << 15,       // CBS_DROPDOWN: a list with a box to type into
    kHidden = 1u << 16,         // not WS_VISIBLE: shown by the program when it is wanted
};

struct ControlTemplate {
    int id;  // -1 for controls that code never addresses
    ControlKind kind;
    const char* text;  // UTF-8
    int x, y, width, height;
    std::uint32_t style;
};

struct DialogTemplate {
    int id;
    const char* caption;  // UTF-8
    int width, height;    // dialog units; every template here opens centred
    const char* fontFace;
    int pointSize;
    bool visibleAtCreation;                 // WS_VISIBLE
    bool appWindow;                         // WS_EX_APPWINDOW: a taskbar entry of its own
    std::vector<ControlTemplate> controls;  // template order, which is the tab order
};

const DialogTemplate& dialogTemplate(int id);  // 102, 132, 135, 138, 140, 141, 142, 143, 144, 145, 146

enum DialogId : int {
    IDD_MAIN = 102,
    IDD_PASSWORD = 132,
    IDD_SCAN = 135,
    IDD_TERMINAL = 138,
    IDD_LINE_SETTINGS = 140,
    // Asked before the program ends while a terminal still saves or sends a file.
    IDD_END_QUESTION = 141,
    // A terminal's pauses between the bytes and lines it sends.
    IDD_PACING = 142,
    // The macros on F1 to F12 and the automatic replies.
    IDD_MACROS = 143,
    // Asked before a paste of many lines goes to the device.
    IDD_PASTE_QUESTION = 144,
    // Where a terminal's link is served on the network, and how.
    IDD_SHARE = 145,
    // An address and port the user gives, and what it speaks.
    IDD_CONNECT_TO = 146,
    IDD_TRANSFER_OFFER = 147,
};
enum : int { IDOK = 1, IDCANCEL = 2 };

// The controls by window. One number may name different controls in different windows
// (1007 is the TCP connect button of the main window and the receive box of the terminal):
// use the names.
enum MainControl : int {
    IDC_PORT_BOX = 1032,
    IDC_RESCAN = 1047,
    IDC_DEVICE_LIST = 1082,
    IDC_CONNECT_TCP = 1007,
    IDC_CONNECT_SERIAL = 1008,
    IDC_PORT_LABEL = 1070,
    IDC_SELECTED_DEVICE = 1088,
};
enum PasswordControl : int { IDC_PASSWORD = 1040, IDC_PASSWORD_PROMPT = 1060 };
enum ScanControl : int { IDC_SCAN_TEXT = 1071 };
enum TerminalControl : int {
    IDC_DISCONNECT = 1001,
    IDC_SEND = 1002,
    IDC_RECEIVE_BOX = 1007,
    IDC_SEND_BOX = 1009,
    IDC_CLEAR_RECEIVED = 1039,
    IDC_SEND_LABEL = 1069,
    IDC_RECEIVE_LABEL = 1070,
    // The find bar under the receive view (hidden until asked for).
    IDC_FIND_TEXT = 1110,
    IDC_FIND_PREVIOUS = 1111,
    IDC_FIND_NEXT = 1112,
    IDC_FIND_COUNT = 1113,
    IDC_FIND_CASE = 1114,
    IDC_FIND_HEX = 1115,
    IDC_FIND_FILTER = 1116,
    // The modem lines' strip of a serial window (hidden until asked for): the outputs'
    // toggles and the inputs' lamps.
    IDC_DTR = 1130,
    IDC_RTS = 1131,
    IDC_CTS_LAMP = 1132,
    IDC_DSR_LAMP = 1133,
    IDC_DCD_LAMP = 1134,
    IDC_RI_LAMP = 1135,
    IDC_TRANSFER_TEXT = 1136,
    IDC_TRANSFER_CANCEL = 1137,
    // The macros' buttons under the send box (hidden until asked for), F1 to F12.
    IDC_MACRO_BUTTON_FIRST = 1140,
    IDC_MACRO_BUTTON_LAST = 1151,
};
// The question's buttons: 終了 ends (OK), 続行 goes on (Cancel, the default).
enum EndQuestionControl : int { IDC_END_QUESTION_TEXT = 1120 };
enum PacingControl : int { IDC_BYTE_PAUSE = 1121, IDC_LINE_PAUSE = 1122 };
enum ShareControl : int { IDC_SHARE_PORT = 1123, IDC_SHARE_ADDRESS = 1124, IDC_SHARE_PROTOCOL = 1125 };
enum ConnectToControl : int { IDC_CONNECT_HOST = 1126, IDC_CONNECT_PORT = 1127, IDC_CONNECT_PROTOCOL = 1128 };
// The macro window: a row for each key (F1 is + 0) and a row for each automatic reply.
constexpr int kMacroRows = 12, kReplyRows = 6;
enum MacroControl : int {
    IDC_MACRO_NAME = 1200,
    IDC_MACRO_HEX = 1220,
    IDC_MACRO_BREAK = 1240,
    IDC_MACRO_BODY = 1260,
    IDC_MACRO_REPEAT = 1280,
    IDC_REPLY_ON = 1300,
    IDC_REPLY_PATTERN_HEX = 1310,
    IDC_REPLY_PATTERN = 1320,
    IDC_REPLY_HEX = 1330,
    IDC_REPLY_BREAK = 1340,
    IDC_REPLY_BODY = 1350,
};
enum LineSettingsControl : int {
    IDC_SPEED_BOX = 1101,
    IDC_DATA_BITS_BOX = 1102,
    IDC_PARITY_BOX = 1103,
    IDC_STOP_BITS_BOX = 1104,
    IDC_FLOW_BOX = 1105,
};

}  // namespace res

#pragma pop_macro("IDCANCEL")
#pragma pop_macro("IDOK")
