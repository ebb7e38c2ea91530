// A save's new file beside its target: any name the system takes can be saved under, the
// file written beside it included; a file that cannot be written says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/file_writer.h"
#include "platform/system_error.h"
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
        { std::ofstream(path, std::ios::binary) << "old"; }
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

// Why a file cannot be written, in the system's code: a folder that is not there, a name
// that is a folder. A FIFO is refused without a code.
TEST(FileWriter, AFileThatCannotBeWrittenSaysWhy) {
    namespace fs = std::filesystem;
    using platform::FailureReason;
    const fs::path dir = fs::temp_directory_path() / ("vxnl48-why-" + std::to_string(std::random_device()()));
    fs::create_directory(dir);
    platform::FileWriter writer;
    EXPECT_FALSE(writer.open((dir / "missing" / "x.log").u16string()));
    EXPECT_EQ(platform::reasonOf(writer.error()), FailureReason::NotFound);
    EXPECT_FALSE(writer.openReplacing((dir / "missing" / "x.txt").u16string()));
    EXPECT_EQ(platform::reasonOf(writer.error()), FailureReason::NotFound);
    EXPECT_FALSE(writer.openReplacing(dir.u16string()));
    EXPECT_EQ(platform::reasonOf(writer.error()), FailureReason::Other) << "a folder: the system's own words";
    EXPECT_FALSE(platform::systemText(writer.error()).empty());
#ifndef _WIN32
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(writer.open(fifo.u16string()));
    EXPECT_EQ(writer.error(), 0);
#endif
    fs::remove_all(dir);
}

}  // namespace
