/*
 * Checks the program's string table in two ways: which ids it holds, by walking the table and by
 * looking ids up one at a time, and which Japanese text stands behind the ids listed. A lookup of
 * an id the table lacks must give a null pointer, not an empty text.
 */
#include "res/strings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(StringTable, HoldsExactlyItsEntries) {
    std::set<int> ids;
    for (const auto& e : res::stringTable()) ids.insert(e.id);
    // The ids run from 130 to 168, which is 39 values; the eleven gaps listed below leave 28. An
    // id entered twice would count once in the set.
    EXPECT_EQ(ids.size(), 28u);
    EXPECT_EQ(*ids.begin(), 130);
    EXPECT_EQ(*ids.rbegin(), 168);
    for (int absent : {136, 141, 142, 145, 146, 148, 150, 151, 158, 159, 160, 129, 169})
        EXPECT_EQ(res::loadString(absent), nullptr) << absent;
    for (int id : ids) EXPECT_NE(res::loadString(id), nullptr) << id;
}

TEST(StringTable, TextsShownByTheProgram) {
    const std::pair<int, std::string> cases[] = {
        {130, "接続を開始できませんでした。"},
        {131, "VX-NL48 通信サンプルプログラム"},
        {137, "MACアドレス"},
        {138, "IPアドレス"},
        {152, "ソケットの作成に失敗しました。"},
        {154, "COMポートのオープンに失敗しました。"},
        {155, "COMポートの設定に失敗しました。"},
        {156, "COMポートの初期化に失敗しました。"},
        {157, "データの送信に失敗しました。"},
        {162, "VX-NL48 を選択してください。"},
        {163, "VX-NL48"},
        {167, "TCP/IP通信"},
        {168, "シリアル通信"},
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(res::loadString(id), text) << id;
    // Two ids carry the same text; the characters are compared, not the pointers.
    EXPECT_STREQ(res::loadString(140), res::loadString(157));
}
