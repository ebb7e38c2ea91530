/*
 * Holds the layouts of the program's dialogs as constant tables and hands them out by dialog id. A
 * table gives the id, title, width and height, font and its size, two flags, and then the controls
 * with their places in the dialog. Eleven tables are written out in full; the macro dialog is put
 * together by loops because its rows repeat. The tables are private here and are reached through
 * dialogTemplate, which returns a reference instead of a copy.
 */
#include "dialog_templates.h"

#include <cstdlib>

namespace res {
namespace {

using K = ControlKind;

// The two group boxes divide the window into a TCP/IP part (y 25 to 159) and a COM port part (y
// 170 to 272), and a control has to be moved together with its box. Controls with the id -1 share
// it, so none of them can be found by id; a text that code has to reach needs an id of its own, as
// IDC_PORT_LABEL has. This is the one table with both flags true and with its own font.
const DialogTemplate kMainTemplate = {
    IDD_MAIN,
    "VX-NL48 通信サンプルプログラム",
    202,
    297,
    "MS UI Gothic",
    9,
    true,
    true,
    {
        {IDC_PORT_BOX, K::ComboBox, "", 83, 187, 100, 46, kDropDownList | kSort | kVScroll | kTabStop},
        {IDC_RESCAN, K::PushButton, "再スキャン", 150, 9, 40, 14, kTabStop},
        {IDC_DEVICE_LIST, K::ListView, "", 39, 42, 127, 61, kReportView | kShowSelAlways | kBorder | kTabStop},
        {IDC_CONNECT_TCP, K::PushButton, "TCP/IPで接続", 75, 128, 54, 23, kTabStop},
        {IDC_CONNECT_SERIAL, K::PushButton, "COMポートに接続", 72, 209, 68, 23, kTabStop},
        {IDC_PORT_LABEL, K::Static, "COMポート", 37, 190, 31, 8, 0},
        {-1, K::Static, "選択中のデバイス", 41, 112, 49, 8, 0},
        {IDC_SELECTED_DEVICE, K::Edit, "", 99, 110, 66, 14, kReadOnly | kAutoHScroll | kBorder | kTabStop},
        {IDCANCEL, K::PushButton, "終了", 150, 273, 40, 14, kTabStop},
        {-1, K::GroupBox, "TCP/IP", 15, 25, 175, 134, 0},
        {-1, K::GroupBox, "COMポート", 7, 170, 188, 102, 0},
        {-1, K::Static,
         "VX-NL48 に割り当てられた COMポートを選択してください。\r\nその他の "
         "COMポートは使用できません。",
         16, 240, 170, 27, kCenter},
    }};

// The prompt says that the search password is needed for TCP/IP. IDOK is the default button, and
// kPassword marks the entry as one not to be shown in clear.
const DialogTemplate kPasswordTemplate = {
    IDD_PASSWORD,
    "パスワード入力",
    146,
    73,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {IDOK, K::PushButton, "OK", 20, 52, 50, 14, kDefaultButton | kTabStop},
        {IDC_PASSWORD, K::Edit, "", 29, 33, 84, 14, kCenter | kPassword | kAutoHScroll | kBorder | kTabStop},
        {IDC_PASSWORD_PROMPT, K::Static, "TCP/IPで通信を行う場合は、\n検索パスワードを入力してください", 7, 12, 132, 18,
         kCenter},
        {IDCANCEL, K::PushButton, "キャンセル", 77, 52, 50, 14, kTabStop},
    }};

// Has no button, so ending it is up to the code that shows it. The text has an id and can
// therefore be replaced.
const DialogTemplate kScanTemplate = {
    IDD_SCAN,
    "デバイスの検索",
    169,
    57,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {IDC_SCAN_TEXT, K::Static, "VX-NL48  を検索しています。\r\nしばらくお待ちください。", 7, 17, 151, 19, kCenter},
    }};

// As in a Windows edit control, kAutoHScroll lets a long line run on sideways instead of wrapping.
// kWantReturn is added where the box is declared, so that Return starts a new line there and does
// not press a button.
constexpr std::uint32_t kTerminalEdit = kBorder | kVScroll | kTabStop | kMultiLine | kAutoVScroll | kAutoHScroll;

// The controls marked kHidden belong to functions that are shown on demand, and some lie in the
// same place. The find row and the transfer row both sit at about y 160, so they cannot be shown
// together as placed. The macro buttons fill two rows at y 87 and 100 and run into the receive
// label and box (from y 94 and 108), which have to make way first. Their ids count up from
// IDC_MACRO_BUTTON_FIRST, so F7 is the first plus 6, and the twelve ids must stay free for them.
// Columns are 47 apart: F6 stands at 18 + 5 * 47 = 253.
const DialogTemplate kTerminalTemplate = {
    IDD_TERMINAL,
    "Dialog",
    316,
    183,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {IDC_DISCONNECT, K::PushButton, "切断", 237, 144, 63, 13, kTabStop},
        {IDC_SEND, K::PushButton, "送信", 236, 35, 63, 13, kTabStop},
        {IDC_RECEIVE_BOX, K::RowView, "", 18, 108, 199, 49, kBorder | kVScroll | kTabStop},
        {IDC_SEND_BOX, K::Edit, "", 18, 35, 199, 49, kTerminalEdit | kWantReturn},
        {IDC_CLEAR_RECEIVED, K::PushButton, "受信データのクリア", 237, 108, 63, 13, kTabStop},
        {IDC_SEND_LABEL, K::Static, "送信データ", 17, 21, 36, 9, 0},
        {IDC_RECEIVE_LABEL, K::Static, "受信データ", 17, 94, 36, 10, 0},
        {IDC_FIND_TEXT, K::Edit, "", 18, 159, 96, 12, kBorder | kAutoHScroll | kTabStop | kHidden},
        {IDC_FIND_PREVIOUS, K::PushButton, "前へ", 117, 159, 30, 12, kTabStop | kHidden},
        {IDC_FIND_NEXT, K::PushButton, "次へ", 149, 159, 30, 12, kTabStop | kHidden},
        {IDC_FIND_COUNT, K::Static, "", 183, 161, 117, 9, kHidden},
        {IDC_FIND_CASE, K::CheckBox, "大文字と小文字を区別", 18, 172, 100, 10, kTabStop | kHidden},
        {IDC_FIND_HEX, K::CheckBox, "16進", 121, 172, 36, 10, kTabStop | kHidden},
        {IDC_FIND_FILTER, K::CheckBox, "絞り込み", 160, 172, 50, 10, kTabStop | kHidden},
        {IDC_DTR, K::CheckBox, "DTR", 18, 4, 30, 10, kTabStop | kHidden},
        {IDC_RTS, K::CheckBox, "RTS", 50, 4, 30, 10, kTabStop | kHidden},
        {IDC_CTS_LAMP, K::Static, "○ CTS", 90, 5, 30, 9, kHidden},
        {IDC_DSR_LAMP, K::Static, "○ DSR", 122, 5, 30, 9, kHidden},
        {IDC_DCD_LAMP, K::Static, "○ DCD", 154, 5, 30, 9, kHidden},
        {IDC_RI_LAMP, K::Static, "○ RI", 186, 5, 30, 9, kHidden},
        {IDC_TRANSFER_TEXT, K::Static, "", 18, 161, 160, 9, kHidden},
        {IDC_TRANSFER_CANCEL, K::PushButton, "中止", 182, 159, 35, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 0, K::PushButton, "F1", 18, 87, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 1, K::PushButton, "F2", 65, 87, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 2, K::PushButton, "F3", 112, 87, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 3, K::PushButton, "F4", 159, 87, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 4, K::PushButton, "F5", 206, 87, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 5, K::PushButton, "F6", 253, 87, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 6, K::PushButton, "F7", 18, 100, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 7, K::PushButton, "F8", 65, 100, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 8, K::PushButton, "F9", 112, 100, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 9, K::PushButton, "F10", 159, 100, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 10, K::PushButton, "F11", 206, 100, 45, 12, kTabStop | kHidden},
        {IDC_MACRO_BUTTON_FIRST + 11, K::PushButton, "F12", 253, 100, 45, 12, kTabStop | kHidden},
    }};

// A list to pick from, with no typing.
constexpr std::uint32_t kList = kDropDownList | kVScroll | kTabStop;

// The speed box alone uses kDropDown, so that a speed missing from its list can be typed; the
// other boxes take kList. A combo box's height counts the opened list, as in Windows resources:
// the speed box would otherwise end at 10 + 120 = 130, below the dialog's 126.
const DialogTemplate kLineSettingsTemplate = {
    IDD_LINE_SETTINGS,
    "回線設定",
    160,
    126,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {-1, K::Static, "通信速度 (bps)", 10, 12, 60, 8, 0},
        {IDC_SPEED_BOX, K::ComboBox, "", 76, 10, 74, 120, kDropDown | kVScroll | kTabStop},
        {-1, K::Static, "データビット", 10, 30, 60, 8, 0},
        {IDC_DATA_BITS_BOX, K::ComboBox, "", 76, 28, 74, 60, kList},
        {-1, K::Static, "パリティ", 10, 48, 60, 8, 0},
        {IDC_PARITY_BOX, K::ComboBox, "", 76, 46, 74, 70, kList},
        {-1, K::Static, "ストップビット", 10, 66, 60, 8, 0},
        {IDC_STOP_BITS_BOX, K::ComboBox, "", 76, 64, 74, 50, kList},
        {-1, K::Static, "フロー制御", 10, 84, 60, 8, 0},
        {IDC_FLOW_BOX, K::ComboBox, "", 76, 82, 74, 50, kList},
        {IDOK, K::PushButton, "OK", 46, 104, 50, 14, kDefaultButton | kTabStop},
        {IDCANCEL, K::PushButton, "キャンセル", 100, 104, 50, 14, kTabStop},
    }};

// The default button is the one that carries on (IDCANCEL), so a hasty Return does not break off a
// running save or transfer. Ending takes a deliberate IDOK.
const DialogTemplate kEndQuestionTemplate = {
    IDD_END_QUESTION,
    "終了の確認",
    200,
    66,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {IDC_END_QUESTION_TEXT, K::Static,
         "保存またはファイル送信を実行中の端末があります。\r\n終了すると中断されます。終了しますか？", 10, 10, 180, 24,
         0},
        {IDCANCEL, K::PushButton, "続行", 86, 44, 50, 14, kDefaultButton | kTabStop},
        {IDOK, K::PushButton, "終了", 140, 44, 50, 14, kTabStop},
    }};

// The text is empty and has to be set before showing. Its id is shared with the end and paste
// questions, which works because each is looked up within its own dialog. Here the default button
// accepts.
const DialogTemplate kTransferOfferTemplate = {
    IDD_TRANSFER_OFFER,
    "ファイル受信",
    200,
    66,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {IDC_END_QUESTION_TEXT, K::Static, "", 10, 10, 180, 24, 0},
        {IDOK, K::PushButton, "受信する", 86, 44, 50, 14, kDefaultButton | kTabStop},
        {IDCANCEL, K::PushButton, "無視", 140, 44, 50, 14, kTabStop},
    }};

// Return cancels here, so text pasted by mistake is not sent by a reflex. The question itself is
// filled in by the caller.
const DialogTemplate kPasteQuestionTemplate = {
    IDD_PASTE_QUESTION,
    "貼り付けの確認",
    200,
    66,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {IDC_END_QUESTION_TEXT, K::Static, "", 10, 10, 180, 24, 0},
        {IDCANCEL, K::PushButton, "キャンセル", 86, 44, 50, 14, kDefaultButton | kTabStop},
        {IDOK, K::PushButton, "送信", 140, 44, 50, 14, kTabStop},
    }};

// The address can be typed as well as picked (kDropDown), while the protocol can only be picked.
// The port is a plain edit box whose style does not hold it to digits, so whoever reads it has to
// check the number.
const DialogTemplate kShareTemplate = {
    IDD_SHARE,
    "ネットワークに公開",
    200,
    96,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {-1, K::Static, "TCP ポート:", 10, 12, 70, 8, 0},
        {IDC_SHARE_PORT, K::Edit, "", 84, 10, 50, 12, kBorder | kAutoHScroll | kTabStop},
        {-1, K::Static, "待ち受けるアドレス:", 10, 30, 70, 8, 0},
        {IDC_SHARE_ADDRESS, K::ComboBox, "", 84, 28, 106, 80, kDropDown | kVScroll | kTabStop},
        {-1, K::Static, "方式:", 10, 48, 70, 8, 0},
        {IDC_SHARE_PROTOCOL, K::ComboBox, "", 84, 46, 106, 60, kDropDownList | kTabStop},
        {IDOK, K::PushButton, "OK", 86, 72, 50, 14, kDefaultButton | kTabStop},
        {IDCANCEL, K::PushButton, "キャンセル", 140, 72, 50, 14, kTabStop},
    }};

// The connect button keeps the id IDOK in spite of its caption, so the dialog ends like the
// others. Host and port are free text to be checked by the reader; the protocol is limited to its
// list.
const DialogTemplate kConnectToTemplate = {
    IDD_CONNECT_TO,
    "接続先を指定",
    220,
    96,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {-1, K::Static, "アドレス:", 10, 12, 50, 8, 0},
        {IDC_CONNECT_HOST, K::Edit, "", 64, 10, 146, 12, kBorder | kAutoHScroll | kTabStop},
        {-1, K::Static, "ポート:", 10, 30, 50, 8, 0},
        {IDC_CONNECT_PORT, K::Edit, "", 64, 28, 50, 12, kBorder | kAutoHScroll | kTabStop},
        {-1, K::Static, "方式:", 10, 48, 50, 8, 0},
        {IDC_CONNECT_PROTOCOL, K::ComboBox, "", 64, 46, 146, 60, kDropDownList | kTabStop},
        {IDOK, K::PushButton, "接続", 106, 72, 50, 14, kDefaultButton | kTabStop},
        {IDCANCEL, K::PushButton, "キャンセル", 160, 72, 50, 14, kTabStop},
    }};

// Both pauses are in milliseconds, one after each character and one after each line. They are read
// as text, so an empty box or one without a number has to be handled by the caller.
const DialogTemplate kPacingTemplate = {
    IDD_PACING,
    "送信の間隔",
    180,
    78,
    "MS Shell Dlg",
    8,
    false,
    false,
    {
        {-1, K::Static, "1 文字ごとの待ち時間 (ms)", 10, 12, 110, 8, 0},
        {IDC_BYTE_PAUSE, K::Edit, "", 124, 10, 46, 12, kBorder | kAutoHScroll | kTabStop},
        {-1, K::Static, "1 行ごとの待ち時間 (ms)", 10, 30, 110, 8, 0},
        {IDC_LINE_PAUSE, K::Edit, "", 124, 28, 46, 12, kBorder | kAutoHScroll | kTabStop},
        {IDOK, K::PushButton, "OK", 66, 54, 50, 14, kDefaultButton | kTabStop},
        {IDCANCEL, K::PushButton, "キャンセル", 120, 54, 50, 14, kTabStop},
    }};

// A row for each key: its name, 16進 (the body is hex), 改行 (the line break after it), the
// body, and the period of a repeat (empty: sent once); under them the automatic replies: on
// or off, the pattern (16進 or text) and the reply (16進, 改行, body).
const DialogTemplate kMacrosTemplate = [] {
    // If kMacroRows grew past these twelve names, the remaining entries would be null pointers, so
    // the list has to grow with it.
    static const char* const kKeys[kMacroRows] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                  "F7", "F8", "F9", "F10", "F11", "F12"};
    constexpr std::uint32_t kField = kBorder | kAutoHScroll | kTabStop;
    // Filled by code while static objects are being set up, so another file's static initialiser
    // must not ask for this table yet.
    DialogTemplate t{IDD_MACROS, "マクロ", 330, 318, "MS Shell Dlg", 8, false, false, {}};
    auto add = [&t](int id, K kind, const char* text, int x, int y, int w, int h, std::uint32_t style) {
        t.controls.push_back({id, kind, text, x, y, w, h, style});
    };
    add(-1, K::Static, "キー", 6, 6, 16, 8, 0);
    add(-1, K::Static, "名前", 24, 6, 54, 8, 0);
    add(-1, K::Static, "内容", 146, 6, 140, 8, 0);
    add(-1, K::Static, "繰り返し (ms)", 268, 6, 56, 8, 0);
    for (int k = 0; k < kMacroRows; ++k) {
        // Rows are 14 apart: the first is at 17 and the twelfth at 171, ending at 183, just above
        // the heading at 190. A thirteenth would run into it.
        const int y = 17 + k * 14;
        // The offsets centre the lower controls on a field 12 high: 2 for a label of 8, 1 for a
        // check box of 10.
        add(-1, K::Static, kKeys[k], 6, y + 2, 16, 8, 0);
        // A column's ids are its base plus the row, so each base needs kMacroRows free ids after
        // it, or two columns would answer to the same id.
        add(IDC_MACRO_NAME + k, K::Edit, "", 24, y, 54, 12, kField);
        add(IDC_MACRO_HEX + k, K::CheckBox, "16進", 82, y + 1, 30, 10, kTabStop);
        add(IDC_MACRO_BREAK + k, K::CheckBox, "改行", 114, y + 1, 30, 10, kTabStop);
        add(IDC_MACRO_BODY + k, K::Edit, "", 146, y, 118, 12, kField);
        add(IDC_MACRO_REPEAT + k, K::Edit, "", 268, y, 56, 12, kField);
    }
    add(-1, K::Static, "自動応答 (受信データにパターンがあれば応答を送信)", 6, 190, 318, 8, 0);
    add(-1, K::Static, "パターン", 66, 202, 70, 8, 0);
    add(-1, K::Static, "応答", 204, 202, 120, 8, 0);
    for (int r = 0; r < kReplyRows; ++r) {
        // The buttons stand at a fixed 298, which leaves room for six rows: the sixth starts at
        // 213 + 5 * 14 = 283 and ends at 295.
        const int y = 213 + r * 14;
        add(IDC_REPLY_ON + r, K::CheckBox, "有効", 6, y + 1, 28, 10, kTabStop);
        // Says how the pattern is written; the second such box, further right, does the same for
        // the reply, so the two can differ.
        add(IDC_REPLY_PATTERN_HEX + r, K::CheckBox, "16進", 36, y + 1, 28, 10, kTabStop);
        add(IDC_REPLY_PATTERN + r, K::Edit, "", 66, y, 70, 12, kField);
        add(IDC_REPLY_HEX + r, K::CheckBox, "16進", 140, y + 1, 30, 10, kTabStop);
        add(IDC_REPLY_BREAK + r, K::CheckBox, "改行", 172, y + 1, 30, 10, kTabStop);
        add(IDC_REPLY_BODY + r, K::Edit, "", 204, y, 120, 12, kField);
    }
    add(IDOK, K::PushButton, "OK", 220, 298, 50, 14, kDefaultButton | kTabStop);
    add(IDCANCEL, K::PushButton, "キャンセル", 274, 298, 50, 14, kTabStop);
    return t;
}();

}  // namespace

// The reference stays good for the rest of the program. A new dialog needs a case here besides its
// table, or asking for it ends the program.
const DialogTemplate& dialogTemplate(int id) {
    switch (id) {
        case IDD_MAIN:
            return kMainTemplate;
        case IDD_PASSWORD:
            return kPasswordTemplate;
        case IDD_SCAN:
            return kScanTemplate;
        case IDD_TERMINAL:
            return kTerminalTemplate;
        case IDD_LINE_SETTINGS:
            return kLineSettingsTemplate;
        case IDD_END_QUESTION:
            return kEndQuestionTemplate;
        case IDD_PACING:
            return kPacingTemplate;
        case IDD_MACROS:
            return kMacrosTemplate;
        case IDD_PASTE_QUESTION:
            return kPasteQuestionTemplate;
        case IDD_SHARE:
            return kShareTemplate;
        case IDD_CONNECT_TO:
            return kConnectToTemplate;
        case IDD_TRANSFER_OFFER:
            return kTransferOfferTemplate;
    }
    std::abort();  // a template that the program does not have is a programming error
}

}  // namespace res
