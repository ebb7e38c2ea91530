// Received files in the folder the user chose: names from the device made safe or refused,
// nothing replaced, nothing left of a file that did not end whole, a full disk said.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "transfer/folder_sink.h"

namespace {

namespace fs = std::filesystem;
using transfer::FolderSink;
using Note = transfer::FolderSink::Note;

TEST(SafeName, NamesFromTheDevice) {
    struct Case {
        std::string given;
        std::optional<std::string> name;
        bool changed;
    };
    const Case cases[] = {
        {"a.txt", "a.txt", false},
        {"名前 と 空白.bin", "名前 と 空白.bin", false},
        {"../../x", "x", false},  // only the last component, which is sound
        {"/etc/passwd", "passwd", false},
        {"C:\\Windows\\system.ini", "system.ini", false},
        {"C:x", "C_x", true},
        {"CON", "_CON", true},
        {"con.txt", "_con.txt", true},
        {"COM1", "_COM1", true},
        {"lpt9.log", "_lpt9.log", true},
        {"COM10", "COM10", false},
        {"a\x01"
         "b\x7f",
         "a_b_", true},
        {"a<b>c|d?e*f\"g", "a_b_c_d_e_f_g", true},
        {"bad\xff\xfe.bin", "bad__.bin", true},
        {"cut\xe3\x81", "cut__", true},
        {"trail. . ", "trail", true},
        {"..", std::nullopt, false},
        {".", std::nullopt, false},
        {"", std::nullopt, false},
        {"dir/", std::nullopt, false},
        {"a/..", std::nullopt, false},
        {" . ", std::nullopt, false},
    };
    for (const Case& c : cases) {
        bool changed = false;
        EXPECT_EQ(transfer::safeName(c.given, &changed), c.name) << c.given;
        if (c.name) {
            EXPECT_EQ(changed, c.changed) << c.given;
        }
    }
    // Long names are cut, keeping the extension and whole characters.
    const auto longAscii = transfer::safeName(std::string(10000, 'x') + ".bin");
    ASSERT_TRUE(longAscii);
    EXPECT_EQ(longAscii->size(), transfer::kNameBytes);
    EXPECT_EQ(longAscii->substr(longAscii->size() - 4), ".bin");
    std::string kana;
    for (int i = 0; i < 3000; ++i) kana += "あ";
    const auto longKana = transfer::safeName(kana);
    ASSERT_TRUE(longKana);
    EXPECT_LE(longKana->size(), transfer::kNameBytes);
    EXPECT_EQ(longKana->size() % 3, 0u);
}

class FolderSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vxnl48-sink-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string read(const std::string& name) {
        std::ifstream f(folder / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void put(const std::string& name, const std::string& data) {
        std::ofstream(folder / name, std::ios::binary) << data;
    }
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }
    bool receive(FolderSink& sink, const std::string& name, const std::string& data, bool resume = false) {
        const std::int64_t from = sink.beginAt(name, data.size(), resume);
        if (from < 0) return false;
        return sink.write(data.data() + from, data.size() - static_cast<std::size_t>(from)) && sink.end();
    }
    fs::path folder;
};

TEST_F(FolderSinkTest, NothingIsReplacedAndNothingLeftOfAnAbandonedFile) {
    FolderSink sink(folder.u16string());
    put("a.txt", "mine");
    fs::create_symlink("/nonexistent-target", folder / "link");
    ASSERT_TRUE(receive(sink, "a.txt", "theirs"));
    ASSERT_TRUE(receive(sink, "a.txt", "theirs again"));
    ASSERT_TRUE(receive(sink, "../link", "through a link?"));
    EXPECT_EQ(read("a.txt"), "mine");
    EXPECT_EQ(read("a (2).txt"), "theirs");
    EXPECT_EQ(read("a (3).txt"), "theirs again");
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_FALSE(fs::exists("/nonexistent-target"));
    EXPECT_EQ(read("link (2)"), "through a link?");
    const auto notes = sink.takeNotes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0].kind, Note::Kept);
    EXPECT_EQ(notes[0].used, "a (2).txt");
    EXPECT_EQ(notes[1].kind, Note::Saved);
    EXPECT_EQ(notes[1].size, 6u);

    // Half a file, then the transfer ends: nothing of it stays, not even beside.
    const auto before = names();
    ASSERT_EQ(sink.beginAt("half.bin", 1000, false), 0);
    ASSERT_TRUE(sink.write("12345", 5));
    sink.abandon();
    EXPECT_EQ(names(), before);

    // A name that cannot be one is refused and said.
    EXPECT_LT(sink.beginAt("..", 10, false), 0);
    EXPECT_EQ(sink.takeNotes().back().kind, Note::Refused);
    EXPECT_EQ(names(), before);
}

TEST_F(FolderSinkTest, ResumeGoesOnWithTheFileHeldInPart) {
    FolderSink sink(folder.u16string());
    put("big.bin", "0123456789");
    ASSERT_TRUE(receive(sink, "big.bin", "0123456789abcdef", true));
    EXPECT_EQ(read("big.bin"), "0123456789abcdef");
    EXPECT_EQ(sink.takeNotes().front().kind, Note::Resumed);
    // Already whole: not received again, and not replaced.
    EXPECT_FALSE(receive(sink, "big.bin", "0123456789abcdef", true));
    EXPECT_EQ(sink.takeNotes().back().kind, Note::Complete);
    // Without resume, it is kept and the new one goes beside it.
    ASSERT_TRUE(receive(sink, "big.bin", "other"));
    EXPECT_EQ(read("big.bin"), "0123456789abcdef");
    EXPECT_EQ(read("big (2).bin"), "other");
}

// A disk that fills up (a limit on file size in a child process stands for it): the write
// fails and says so, and nothing of the file stays.
TEST_F(FolderSinkTest, AFullDiskFailsTheFileAndLeavesNothing) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FolderSink sink(folder.u16string());
        if (sink.beginAt("huge.bin", 4ull << 30, false) != 0) ::_exit(2);
        const std::string block(65536, 'x');
        bool failed = false;
        for (int i = 0; i < 64 && !failed; ++i) failed = !sink.write(block.data(), block.size());
        if (!failed) ::_exit(3);
        const auto notes = sink.takeNotes();
        if (notes.empty() || notes.back().kind != Note::NotWritten || notes.back().error == 0) ::_exit(4);
        sink.abandon();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(names().empty());
}

}  // namespace
