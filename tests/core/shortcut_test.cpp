#include "core/shortcut.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/shell_links.h"
#include "tests/support/test_home.h"

using kelo_test::TestHome;
using kelo_test::WriteFileBytes;

TEST(Shortcut, ResolvesLinksAndLeavesOtherFilesAlone) {
    TestHome home;
    WriteFileBytes(home.DriveC() + "/tool.exe", "binary");
    WriteFileBytes(home.DriveC() + "/notes.txt", "[Desktop Entry]\nExec=/bin/true\n");
    win::ShellLink link;
    ASSERT_EQ(link.SetPath(L"C:\\tool.exe"), win::S_OK);
    ASSERT_EQ(link.Save(L"C:\\Tool.lnk"), win::S_OK);

    wchar_t out[win::MAX_PATH];
    out[0] = L'x';
    EXPECT_EQ(ResolveShortcut(L"C:\\Tool.lnk", out), win::S_OK);
    EXPECT_EQ(std::wstring(out), L"C:\\tool.exe");
    // The same link by the name of the file it is kept in.
    EXPECT_EQ(ResolveShortcut(L"c:\\tool.desktop", out), win::S_OK);
    EXPECT_EQ(std::wstring(out), L"C:\\tool.exe");

    // No link: a failure and an empty target, whatever the file holds.
    for (const wchar_t* path : {L"C:\\missing.lnk", L"C:\\tool.exe", L"C:\\notes.txt"}) {
        out[0] = L'x';
        EXPECT_TRUE(win::FAILED(ResolveShortcut(path, out))) << std::wstring(path).size();
        EXPECT_EQ(out[0], L'\0');
    }
    EXPECT_EQ(ResolveShortcut(L"", out), win::E_INVALIDARG);
}
