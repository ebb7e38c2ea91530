// The resources of a Windows executable, read back from this test program, which carries
// the same ones as the programs: icon 128, the manifest and the version block.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Loads the version block, icon and manifest of the running test executable and compares them with
// fixed values. The version test reads the block once and makes all its queries on that buffer.
// VerQueryValueW hands back pointers into the buffer, so the vector must outlive them. The icon
// and manifest come from the loaded module instead.
std::vector<unsigned char> ownVersionBlock() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    std::vector<unsigned char> block(size);
    // An empty vector stands for either failure, so the test has one thing to check before it
    // queries.
    if (size == 0 || !::GetFileVersionInfoW(path, 0, size, block.data())) block.clear();
    return block;
}

std::wstring value(std::vector<unsigned char>& block, const wchar_t* name) {
    void* text = nullptr;
    UINT length = 0;
    // The key is language 0x0411 followed by code page 0x03a4, which is 932 in decimal: the pair
    // the translation entry must also hold.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\041103a4\\") + name;
    if (!::VerQueryValueW(block.data(), query.c_str(), &text, &length)) return L"(none)";
    return std::wstring(static_cast<const wchar_t*>(text));
}

}  // namespace

TEST(Resources, VersionBlock) {
    auto block = ownVersionBlock();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor one, so this is 2.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags, 0u);

    EXPECT_EQ(value(block, L"FileVersion"), L"2.0.0.0");
    EXPECT_EQ(value(block, L"ProductVersion"), L"2.0.0.0 (R040926)");
    EXPECT_EQ(value(block, L"FileDescription"), L"VX-NL48 通信サンプルプログラム");
    EXPECT_EQ(value(block, L"ProductName"), L"VX-NL48 通信サンプルプログラム");

    WORD* translation = nullptr;
    ASSERT_TRUE(
        ::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Counted in bytes: one entry is two 16-bit words, the language and then the code page.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 932);
}

TEST(Resources, IconAndManifest) {
    const HMODULE self = ::GetModuleHandleW(nullptr);
    const HANDLE icon = ::LoadImageW(self, MAKEINTRESOURCEW(128), IMAGE_ICON, 48, 48, 0);
    EXPECT_NE(icon, nullptr);
    if (icon) ::DestroyIcon(static_cast<HICON>(icon));
    // Type 24 is RT_MANIFEST, and an executable's own manifest has ID 1.
    HRSRC manifest = ::FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const auto* text = static_cast<const char*>(::LockResource(::LoadResource(self, manifest)));
    // Resource data has no terminating NUL, so the length has to come from SizeofResource.
    const std::string xml(text, ::SizeofResource(self, manifest));
    EXPECT_NE(xml.find("name=\"windows_unit_tests\""), std::string::npos);
    EXPECT_NE(xml.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(xml.find("asInvoker"), std::string::npos);
    EXPECT_NE(xml.find("PerMonitorV2"), std::string::npos);
}
