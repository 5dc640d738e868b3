// The installer's log: every level written at its threshold 0, each with its tag.
#include <gtest/gtest.h>

#include "core/log.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(InstallLogTest, EveryLevelIsWrittenWithItsTag) {
    kelo_test::TempDir dir;
    SetLogThreshold(LOG_LEVEL_DEBUG);
    SetLogPath(dir.Win("install.log"));
    LogDebug(L"showactivex");
    LogInfo(L" install starting.");
    LogWarn(L"解压文件a未成功，重试");
    LogError(L"解压文件a不成功");
    CloseLogFile();
    const std::string text = kelo_test::ReadFileBytes(dir.Sub("install.log"));
    const char* const tails[] = {" [DEBUG] showactivex\r\n", " [INFO ]  install starting.\r\n", " [WARN ] ", " [ERROR] "};
    size_t at = 0;
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        const size_t found = text.find(tail, at);
        ASSERT_NE(found, std::string::npos);
        EXPECT_EQ(found - at, 19u);  // "YYYY-mm-dd HH:MM:SS" before the tag
        at = text.find("\r\n", found) + 2;
    }
    EXPECT_EQ(at, text.size());
    // kelo's own threshold leaves DEBUG out.
    SetLogThreshold(LOG_LEVEL_INFO);
    LogDebug(L"hidden");
    CloseLogFile();
    EXPECT_EQ(kelo_test::ReadFileBytes(dir.Sub("install.log")), text);
    SetLogPath(L"");
}

}  // namespace
