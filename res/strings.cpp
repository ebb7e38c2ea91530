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

}  // namespace

std::span<const StringEntry> stringTable() { return kTable; }

const char* loadString(int id) {
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                               [](const StringEntry& e, int wanted) { return e.id < wanted; });
    return (it != std::end(kTable) && it->id == id) ? it->text : nullptr;
}

}  // namespace res
