// A save's new file beside its target: any name the system takes can be saved under, the
// file written beside it included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file_writer.h"
#include "platform/utf.h"

namespace {

TEST(FileWriter, ASaveUnderTheLongestNameTheSystemTakesReplacesItAndLeavesNothingBeside) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vxnl48-long-names-" + std::to_string(std::random_device()()));
    fs::create_directory(dir);
    std::string katakana;
    for (int i = 0; i < 80; ++i) katakana += "\xE3\x82\xA2";  // ア, three bytes each
    std::vector<std::u16string> names{std::u16string(255, u'a')};
#ifndef _WIN32
    // The limit is in bytes here: 80 katakana and ".txt" are 244 of 255.
    names = {std::u16string(255, u'a'), platform::utf8ToUtf16(katakana + ".txt"),
             platform::utf8ToUtf16(std::string(252, 'c') + "\xE3\x82\xA2")};
#endif
    for (const std::u16string& name : names) {
        const fs::path path = dir / fs::path(name);
        {
            std::ofstream(path, std::ios::binary) << "old";
        }
        platform::FileWriter writer;
        ASSERT_TRUE(writer.openReplacing(path.u16string())) << path.string();
        ASSERT_TRUE(writer.write("new", 3));
        ASSERT_TRUE(writer.commit());
        {
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing beside it";
        fs::remove(path);
    }
    fs::remove_all(dir);
}

}  // namespace
