/*
 * Two constant tables map numeric identifiers to UTF-8 texts, and one binary search serves both.
 * loadString asks the first table and, on a miss, the second, whose identifiers start at 1001;
 * stringTable hands out the first alone. Both tables must stay in ascending identifier order, or
 * the search can miss entries that are there.
 */
#include "strings.h"

#include <algorithm>
#include <iterator>

namespace res {
namespace {

// Identifiers 136, 141, 142, 145, 146, 148, 150, 151 and 158 to 160 are not in the table.
constexpr StringEntry kTable[] = {
    {130, "接続を開始できませんでした。"},
    {131, "VX-NL48 通信サンプルプログラム"},
    {132, "バージョン"},
    {133, "パスワードが異なります。"},
    {134, "アクセスポイント"},
    {135, "アドホック"},
    {137, "MACアドレス"},
    {138, "IPアドレス"},
    {139, "ソケットオプションの設定に失敗しました。"},
    {140, "データの送信に失敗しました。"},
    {143, "パスワード"},
    {144, "を入力してください。"},
    {147, "接続に失敗しました。"},
    {149, "データの受信に失敗しました。"},
    {152, "ソケットの作成に失敗しました。"},
    {153, "ソケットのバインドに失敗しました。"},
    {154, "COMポートのオープンに失敗しました。"},
    {155, "COMポートの設定に失敗しました。"},
    {156, "COMポートの初期化に失敗しました。"},
    {157, "データの送信に失敗しました。"},
    {161, "インフラストラクチャ"},
    {162, "VX-NL48 を選択してください。"},
    {163, "VX-NL48"},
    {164, "デバイス名"},
    {165, "パスワードロック"},
    {166, "接続モード"},
    {167, "TCP/IP通信"},
    {168, "シリアル通信"},
};

// An identifier must not repeat one of kTable, which is asked first and would hide the text here.
const StringEntry kMoreTexts[] = {
    {1001, "テキスト表示"},
    {1002, "16進ダンプ表示"},
    {1003, "時刻を表示"},
    {1004, "文字コード"},
    {1005, "システム既定"},
    {1006, "UTF-8"},
    {1007, "Shift_JIS"},
    {1008, "EUC-JP"},
    {1009, "Latin-1"},
    {1010, "コピー"},
    {1011, "すべて選択"},
    {1012, "受信データを保存…"},
    {1013, "ログ記録…"},
    {1014, "ログ記録を停止"},
    {1015, "受信データを保存"},
    {1016, "受信したままのデータ"},
    {1017, "表示どおりのテキスト (UTF-8)"},
    {1018, "ログ記録"},
    {1019, "ログファイル"},
    {1020, "ファイルを開けませんでした。"},
    {1021, "受信データを保存できませんでした。"},
    {1022, "ログファイルに書き込めませんでした。ログ記録を停止しました。"},
    {1023, " - ログ記録中"},
    {1024, " - 保存中"},
};

// lower_bound stops at the first entry not below id, so equality must still be checked: 136 lands
// on 137 and gives nullptr.
const char* find(std::span<const StringEntry> table, int id) {
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const StringEntry& e, int wanted) { return e.id < wanted; });
    return (it != table.end() && it->id == id) ? it->text : nullptr;
}

}  // namespace

std::span<const StringEntry> stringTable() { return kTable; }

const char* loadString(int id) {
    const char* text = find(kTable, id);
    return text ? text : find(kMoreTexts, id);
}

}  // namespace res
