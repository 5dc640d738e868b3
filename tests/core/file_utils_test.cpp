#include "core/file_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"
#include "platform/win32/error.h"
#include "tests/support/test_home.h"

using kelo_test::FileExists;
using kelo_test::ReadFileBytes;
using kelo_test::TestHome;
using kelo_test::WriteFileBytes;

TEST(FileUtils, AccessStateAndJoinPath) {
    TestHome home;
    WriteFileBytes(home.DriveC() + "/rw.txt", "x");
    WriteFileBytes(home.DriveC() + "/ro.txt", "x");
    chmod((home.DriveC() + "/ro.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAccessState(L"c:\\RW.txt"), FILE_ACCESS_WRITABLE);
    EXPECT_EQ(GetFileAccessState(L"c:\\ro.txt"), FILE_ACCESS_READ_ONLY);
    EXPECT_EQ(GetFileAccessState(L"c:\\none.txt"), FILE_ACCESS_MISSING);

    EXPECT_EQ(JoinPath(L"C:\\a\\", L"b"), L"C:\\a\\b");
    EXPECT_EQ(JoinPath(L"C:\\a", L"b"), L"C:\\a\\b");
    EXPECT_EQ(JoinPath(L"C:/a/", L"b"), L"C:/a/b");
    EXPECT_EQ(JoinPath(L"C:\\a", nullptr), L"C:\\a\\");
}

TEST(FileUtils, CopyByChunks) {
    TestHome home;
    std::string c = home.DriveC();
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    WriteFileBytes(c + "/src.bin", big);
    EXPECT_TRUE(CopyFileByChunks(L"c:\\dst.bin", L"c:\\src.bin", true));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), big);
    WriteFileBytes(c + "/dst.bin", "old");
    EXPECT_FALSE(CopyFileByChunks(L"c:\\dst.bin", L"c:\\src.bin", true));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), "old");
    EXPECT_FALSE(CopyFileByChunks(L"c:\\dst.bin", L"c:\\missing.bin", false));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), "old");
    WriteFileBytes(c + "/empty.bin", "");
    EXPECT_TRUE(CopyFileByChunks(L"c:\\dst.bin", L"c:\\empty.bin", false));
    EXPECT_EQ(ReadFileBytes(c + "/dst.bin"), "");
    // A read error is no end of file: reading this file fails at its first byte.
    EXPECT_FALSE(CopyFileByChunks(L"c:\\mem.bin", L"/proc/self/mem", false));
    EXPECT_EQ(win::GetLastError(), win::ERROR_READ_FAULT);
    EXPECT_FALSE(FileExists(c + "/mem.bin"));
    // Copying a file onto itself keeps its content.
    EXPECT_TRUE(CopyFileByChunks(L"c:\\src.bin", L"c:\\SRC.bin", false));
    EXPECT_EQ(ReadFileBytes(c + "/src.bin"), big);
}

TEST(FileUtils, MoveKeepsTheSourceWhenTheCopyFails) {
    TestHome home;
    std::string c = home.DriveC();
    SetLogPath(L"c:\\move.log");
    WriteFileBytes(c + "/a.bin", "payload");
    EXPECT_TRUE(MoveFileByCopy(L"c:\\b.bin", L"c:\\a.bin"));
    EXPECT_FALSE(FileExists(c + "/a.bin"));
    EXPECT_EQ(ReadFileBytes(c + "/b.bin"), "payload");

    // A source that cannot be read is not taken for an empty one.
    EXPECT_FALSE(MoveFileByCopy(L"c:\\c.bin", L"/proc/self/mem"));
    EXPECT_FALSE(FileExists(c + "/c.bin"));

    // The destination's folder is missing: the source stays.
    EXPECT_FALSE(MoveFileByCopy(L"c:\\nofolder\\b.bin", L"c:\\b.bin"));
    EXPECT_EQ(ReadFileBytes(c + "/b.bin"), "payload");

    // A name that reaches the same file: the move leaves the one copy in place.
    EXPECT_TRUE(MoveFileByCopy(L"C:\\B.BIN", L"c:\\b.bin"));
    EXPECT_TRUE(MoveFileByCopy(L"c:\\x\\..\\b.bin", L"c:/b.bin"));
    EXPECT_EQ(ReadFileBytes(c + "/b.bin"), "payload");
    // Through a folder that is a link to the source's folder: still the same file.
    ASSERT_EQ(symlink(c.c_str(), (c + "/linked").c_str()), 0);
    EXPECT_TRUE(MoveFileByCopy(L"c:\\linked\\b.bin", L"c:\\b.bin"));
    EXPECT_EQ(ReadFileBytes(c + "/b.bin"), "payload");
    // Two names of one file (a hard link) are two entries: the move ends with one.
    ASSERT_EQ(link((c + "/b.bin").c_str(), (c + "/hard.bin").c_str()), 0);
    EXPECT_TRUE(MoveFileByCopy(L"c:\\hard.bin", L"c:\\b.bin"));
    EXPECT_FALSE(FileExists(c + "/b.bin"));
    EXPECT_EQ(ReadFileBytes(c + "/hard.bin"), "payload");
    ASSERT_TRUE(MoveFileByCopy(L"c:\\b.bin", L"c:\\hard.bin"));
    SetLogPath(L"");
    std::string log = ReadFileBytes(c + "/move.log");
    EXPECT_NE(log.find("moveFile \xce\xc4\xbc\xfe\xd2\xc6\xb6\xaf\xca\xa7\xb0\xdc, \xb4\xed\xce\xf3\xc2\xeb"), std::string::npos)
        << log;
}
