// The program's table of user-visible texts, looked up by numeric identifier.
#pragma once

#include <span>
#include <string>

namespace res {

// Identifiers of the texts that code shows; the table holds a few more that no code shows.
enum StringId : int {
    IDS_CANNOT_START_CONNECTION = 130,
    IDS_APP_TITLE = 131,
    IDS_COLUMN_MAC = 137,
    IDS_COLUMN_IP = 138,
    IDS_SEND_FAILED_UNUSED = 140,
    IDS_RECEIVE_FAILED = 149,
    IDS_SOCKET_CREATE_FAILED = 152,
    IDS_COM_OPEN_FAILED = 154,
    IDS_COM_SETUP_FAILED = 155,
    IDS_COM_INIT_FAILED = 156,
    IDS_SEND_FAILED = 157,
    IDS_SELECT_DEVICE = 162,
    IDS_TITLE_TCP = 167,
    IDS_TITLE_SERIAL = 168,

    // The terminal's receive menu, its files and their messages.
    IDS_VIEW_TEXT = 1001,
    IDS_VIEW_HEX = 1002,
    IDS_VIEW_TIMES = 1003,
    IDS_ENCODING = 1004,
    IDS_ENCODING_SYSTEM = 1005,
    IDS_ENCODING_UTF8 = 1006,
    IDS_ENCODING_SHIFT_JIS = 1007,
    IDS_ENCODING_EUC_JP = 1008,
    IDS_ENCODING_LATIN1 = 1009,
    IDS_COPY = 1010,
    IDS_SELECT_ALL = 1011,
    IDS_SAVE_RECEIVED = 1012,
    IDS_LOG_START = 1013,
    IDS_LOG_STOP = 1014,
    IDS_SAVE_TITLE = 1015,
    IDS_SAVE_TYPE_RAW = 1016,
    IDS_SAVE_TYPE_SHOWN = 1017,
    IDS_LOG_TITLE = 1018,
    IDS_LOG_TYPE = 1019,
    IDS_FILE_OPEN_FAILED = 1020,
    IDS_SAVE_FAILED = 1021,
    IDS_LOG_FAILED = 1022,
    IDS_TITLE_LOGGING = 1023,
    IDS_TITLE_SAVING = 1024,
    // The send box's menu.
    IDS_LINE_BREAK = 1025,
    IDS_LINE_BREAK_CRLF = 1026,
    IDS_LINE_BREAK_CR = 1027,
    IDS_LINE_BREAK_LF = 1028,
    IDS_ENTER_SENDS = 1029,
    IDS_HEX_SEND = 1030,
    IDS_NOT_HEX = 1031,
    IDS_CUT = 1032,
    IDS_PASTE = 1033,
    // The link that went away and came back.
    IDS_RECONNECT = 1034,
    IDS_AUTO_RECONNECT = 1035,
    IDS_TITLE_LOST = 1036,
    IDS_MARK_LOST = 1037,
    IDS_MARK_RECONNECTED = 1038,
    // The serial line's settings.
    IDS_LINE_SETTINGS = 1039,
    IDS_BAD_SPEED = 1040,
    IDS_LINE_REFUSED = 1041,
    IDS_BAD_FRAMING = 1042,
    IDS_PARITY_NONE = 1043,  // also "no flow control"
    IDS_PARITY_ODD = 1044,
    IDS_PARITY_EVEN = 1045,
    IDS_PARITY_MARK = 1046,
    IDS_PARITY_SPACE = 1047,
    IDS_FLOW_RTS_CTS = 1048,
    IDS_FLOW_XON_XOFF = 1049,
    // What was sent, shown in the receive box.
    IDS_LOCAL_ECHO = 1050,
    IDS_SENT_MARK = 1051,
    // Sending a file.
    IDS_SEND_FILE = 1052,
    IDS_SEND_FILE_STOP = 1053,
    IDS_SEND_FILE_TITLE = 1054,
    IDS_TITLE_SENDING_FILE = 1055,
    IDS_FILE_READ_FAILED = 1056,
    IDS_FILE_SEND_STOPPED = 1057,
    IDS_FILE_SENDING = 1058,
    IDS_FILE_IN_USE = 1059,
    IDS_FILE_SHRANK = 1060,
    IDS_OUTPUT_FAILED = 1061,
    IDS_SELECTION_TOO_LARGE = 1062,
    // The receive view's find bar.
    IDS_FIND = 1063,
    IDS_NOT_FOUND = 1064,
    IDS_FIND_NOT_HEX = 1065,
    IDS_MORE_ARRIVED = 1066,
    IDS_FINDING = 1067,
    // The main window's arrangement of the terminals.
    IDS_TILE_TERMINALS = 1068,
    // The send box's history.
    IDS_RECENT_SENDS = 1069,
    // Macros.
    IDS_MACROS = 1070,
    IDS_MACROS_LOAD = 1071,
    IDS_MACROS_SAVE = 1072,
    IDS_MACRO_FILE_LINE = 1073,  // {line} and {why} are filled in
    IDS_MACRO_NOT_UTF8 = 1074,
    IDS_MACRO_BAD_KEY = 1075,
    IDS_MACRO_KEY_TWICE = 1076,
    IDS_MACRO_BAD_NAME = 1077,
    IDS_MACRO_BAD_KIND = 1078,
    IDS_MACRO_BAD_ESCAPE = 1079,
    IDS_MACRO_NOT_HEX = 1080,
    IDS_MACRO_FILE_TYPE = 1081,
    IDS_MACRO_FILE_UNREADABLE = 1082,
    IDS_MACRO_NOT_SENT = 1083,
    // Pacing.
    IDS_PACING = 1084,
    IDS_BAD_PAUSE = 1085,
    // Repeated sends.
    IDS_MACRO_BAD_REPEAT = 1086,
    IDS_TITLE_REPEATING = 1087,  // {key} is filled in
    IDS_MACRO_BAD_RULE = 1088,
    // Modem lines and the break.
    IDS_MODEM_LINES = 1089,
    IDS_SEND_BREAK = 1090,
    IDS_MODEM_LINE_FAILED = 1091,
    // The macro window and the row of buttons.
    IDS_MACRO_WINDOW = 1092,
    IDS_MACRO_BUTTONS = 1093,
    IDS_MACRO_ROW_BAD = 1094,  // {line} and {why} are filled in
    IDS_BREAK_FAILED = 1095,
    IDS_MACRO_ROW_REPEAT = 1096,
    IDS_MACRO_ROW_NO_PATTERN = 1097,
    IDS_MACRO_ROW_REPLY = 1098,  // {line} is filled in
    // Asked before a key ends the program while terminals are open, or a terminal whose
    // history is not kept in a file.
    IDS_END_WITH_TERMINALS = 1099,
    IDS_CLOSE_UNSAVED = 1100,
    IDS_REPLIES_DROPPED = 1101,
    IDS_TITLE_CONNECTING = 1102,
    IDS_COUNTING_ROWS = 1103,
    IDS_FILTERING = 1104,
    IDS_COPYING = 1105,
    IDS_REASON_ACCESS_DENIED = 1106,
    IDS_REASON_DIALOUT = 1107,
    IDS_REASON_IN_USE = 1108,
    IDS_REASON_NOT_FOUND = 1109,
    IDS_REASON_DISK_FULL = 1110,
    IDS_REASON_REFUSED = 1111,
    IDS_REASON_NO_ANSWER = 1112,
    IDS_REASON_SYSTEM = 1113,
    IDS_REASON_NOT_A_PORT = 1114,
    IDS_TRACE_FAILED = 1115,
    IDS_NO_DEVICE_FOUND = 1116,
    IDS_VIEW_ESCAPES = 1117,
    IDS_SCREEN = 1118,
    IDS_DIRECT_INPUT = 1119,
    IDS_BACKSPACE_BS = 1120,
    IDS_PASTE_TO_DEVICE = 1121,
    IDS_PASTE_QUESTION = 1122,
    IDS_FONT = 1123,
    IDS_SHARE_AS_PORT = 1124,
    IDS_SHARE_ON_NETWORK = 1125,
    IDS_SHARE_END = 1126,
    IDS_SHARE_COPY_NAME = 1127,
    IDS_SHARE_STARTED = 1128,
    IDS_SHARE_ENDED = 1129,
    IDS_SHARE_CLIENT_CAME = 1130,
    IDS_SHARE_CLIENT_LEFT = 1131,
    IDS_SHARE_CLIENT_REFUSED = 1132,
    IDS_SHARE_DROPPED = 1133,
    IDS_SHARE_LINE_ON_ADAPTER = 1134,
    IDS_SHARE_LINE_REFUSED = 1135,
    IDS_SHARE_FAILED = 1136,
    IDS_SHARE_OPEN_NETWORK = 1137,
    IDS_SHARE_TITLE = 1138,
    IDS_SHARE_RFC2217 = 1141,
    IDS_SHARE_RAW = 1142,
    IDS_SHARE_BAD_PORT = 1144,
    IDS_SHARE_MODEM_FAILED = 1145,
    IDS_CONNECT_TO = 1147,
    IDS_CONNECT_TO_BAD = 1148,
    IDS_PROTOCOL_RAW = 1149,
    IDS_PROTOCOL_TELNET = 1150,
    IDS_PROTOCOL_RFC2217 = 1151,

    // File transfers by protocol, and what their ends and the received names say.
    IDS_TRANSFER_SAVED = 1152,
    IDS_TRANSFER_RENAMED = 1153,
    IDS_TRANSFER_KEPT = 1154,
    IDS_TRANSFER_RESUMED = 1155,
    IDS_TRANSFER_REFUSED = 1156,
    IDS_TRANSFER_COMPLETE = 1157,
    IDS_TRANSFER_NOT_WRITTEN = 1158,
    IDS_TRANSFER_NO_ANSWER = 1159,
    IDS_TRANSFER_RETRIES = 1160,
    IDS_TRANSFER_PEER_CANCELLED = 1161,
    IDS_TRANSFER_SEQUENCE = 1162,
    IDS_TRANSFER_NOT_TAKEN = 1163,
    IDS_TRANSFER_TEXT = 1164,
    IDS_TRANSFER_CANCELLED = 1165,
    IDS_TRANSFER_SENT = 1166,
    IDS_TRANSFER_SKIPPED = 1167,
    IDS_TRANSFER_LINK_LOST = 1168,
    IDS_SEND_FILE_BY = 1169,
    IDS_RECEIVE_FILES = 1170,
    IDS_SEND_RAW = 1171,
    IDS_TRANSFER_OFFER = 1172,
    IDS_RECEIVE_FOLDER_TITLE = 1173,
    IDS_RECEIVE_FILE_TITLE = 1174,
    IDS_TRANSFER_PROGRESS = 1175,
    IDS_TRANSFER_TITLE = 1177,
    IDS_TRANSFER_BUSY = 1178,
    IDS_CLOSE_TRANSFER = 1179,
};

struct StringEntry {
    int id;
    const char* text;  // UTF-8
};

// The whole table of the program's original texts, in identifier order; loadString also
// finds the texts of the terminal's later functions (identifiers from 1001).
std::span<const StringEntry> stringTable();

// The text of an identifier as UTF-8, or nullptr when the table has no such entry.
const char* loadString(int id);
// The text with its field "{name}" filled in with `name` (UTF-8).
std::string loadFilled(int id, const std::string& name);

}  // namespace res
