// The default.zq that the build makes from data/default_settings.txt.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/key_value_file.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "core/string_utils.h"
#include "platform/win32/paths.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::FakeSettingsHost;

// Copies the built defaults file into the fake program folder and loads it from there, with the
// log sent to a file that the first test reads afterwards. A failed ASSERT in SetUp keeps the test
// body from running on an empty store. The host is declared before settings, so it is destroyed
// after the store that was given its address.
class ShippedDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bytes = kelo_test::ReadFileBytes(KELO_DEFAULT_SETTINGS_FILE);
        ASSERT_FALSE(bytes.empty()) << KELO_DEFAULT_SETTINGS_FILE;
        ASSERT_TRUE(kelo_test::WriteFileBytes(FakeSettingsHost::Linux(host.ProgramDefaults()), bytes));
        logPath = host.BuildPath(L"%appdata%\\Tarnel\\kelo-test.log");
        SetLogPath(logPath);
        settings.Load(host.ProgramDefaults(), &host);
        CloseLogFile();
        SetLogPath(L"");
    }

    FakeSettingsHost host;
    std::wstring logPath;
    CSettings settings;
};

TEST_F(ShippedDefaults, LoadsWithoutAnErrorAndHasEveryKey) {
    // Whatever the load writes to the log fails this, not only error lines.
    EXPECT_EQ("", kelo_test::ReadFileBytes(FakeSettingsHost::Linux(logPath)));
    for (const SettingKeyInfo& info : ScalarSettingKeys()) {
        const std::wstring value = settings.GetString(info.key);
        EXPECT_FALSE(value.empty()) << WideToUtf8(info.key);
        if (info.type == SettingType::Bool) {
            EXPECT_TRUE(value == L"true" || value == L"false") << WideToUtf8(info.key);
        }
        if (info.type == SettingType::Int) {
            // The text must be exactly what std::to_wstring gives for the number, so a value with
            // leading zeros such as "007" would fail.
            EXPECT_EQ(std::to_wstring(settings.GetInt(info.key)), value);
        }
    }
    for (const wchar_t* key : ItemListKeys()) EXPECT_TRUE(settings.file.Has(key)) << WideToUtf8(key);
    EXPECT_EQ(65569, settings.GetInt(L"SHORT_KEY"));
    EXPECT_EQ(100, settings.GetInt(L"BOX_TRANSPARENT"));
}

TEST_F(ShippedDefaults, CarryTheBuiltInChannelsAndTheirCurrentOne) {
    ASSERT_NE(nullptr, settings.FindWebShortById(settings.webShortCurrent.c_str()));
    EXPECT_EQ(L"Baidu", settings.FindWebShortById(L"WS_S_3")->class_);

    std::set<std::wstring> classes;
    std::set<std::wstring> localArgs;
    for (const auto& entry : settings.webShortDefault) {
        const channel_info& c = entry.second;
        // rfind with position 0 can match only at the start, so this is a prefix test that does
        // not search the rest of the text.
        EXPECT_EQ(0u, c.id.rfind(L"WS_S_", 0)) << WideToUtf8(c.id);
        EXPECT_EQ(L"1", c.flag);
        EXPECT_FALSE(c.name.empty());
        EXPECT_FALSE(c.prompt.empty());
        // The index keeps the first owner of a prompt. If two channels shared one, the later
        // channel would find the other's id here and fail.
        EXPECT_EQ(c.id, settings.webShortPromptIndex.at(c.prompt)) << "prompt shared: " << WideToUtf8(c.prompt);
        classes.insert(c.class_);
        // A channel whose args start with "-charset=" must have the "%1" mark in its api. The args
        // of the others are collected and compared with the local names below.
        if (c.args.rfind(L"-charset=", 0) == 0) {
            EXPECT_NE(std::wstring::npos, c.api.find(L"%1")) << WideToUtf8(c.id);
        } else {
            localArgs.insert(c.args);
        }
    }
    for (const wchar_t* engine : {L"Baidu", L"Google", L"Sougou", L"Bing", L"Taobao", L"Jingdong", L"Yamaxun",
                                  L"Dangdang", L"Yixun", L"Yihao", L"Zhihu", L"Xinlang"})
        EXPECT_TRUE(classes.count(engine)) << WideToUtf8(engine);
    for (const wchar_t* args : {L"software", L"website", L"calc", L"note", L"trans-en", L"trans-jp", L"weather", L"stock"})
        EXPECT_TRUE(localArgs.count(args)) << WideToUtf8(args);
    EXPECT_EQ(L"-charset=utf-8", settings.FindWebShortById(L"WS_S_10")->args);
    // The counter may be larger than the list, so gaps in the numbering are allowed, but it may
    // not be smaller. The index folders in the next test are held to an exact match.
    EXPECT_GE(settings.webShortDefaultSeq, static_cast<int>(settings.webShortDefault.size()));
}

TEST_F(ShippedDefaults, CarrySitesApplicationsAndIndexFolders) {
    EXPECT_FALSE(settings.siteShortDefault.empty());
    for (const auto& entry : settings.siteShortDefault) EXPECT_EQ(0u, entry.second.api.rfind(L"http", 0));
    ASSERT_FALSE(settings.appDefault.empty());
    for (const auto& entry : settings.appDefault) {
        EXPECT_EQ(0u, entry.second.locate.rfind(L"C:\\usr\\bin\\", 0)) << WideToUtf8(entry.second.locate);
        // As with the channels, a prompt shared by two applications would fail for the one that
        // was indexed second.
        EXPECT_EQ(entry.first, settings.appPromptIndex.at(entry.second.prompt));
    }
    // A program is started without arguments: each item names one that opens the
    // right thing by itself.
    for (const auto& entry : settings.appDefault) EXPECT_EQ(entry.second.args, L"") << WideToUtf8(entry.first);
    // The lookup goes from keyword to id to item, and at() throws if either step finds nothing,
    // which fails the test.
    EXPECT_EQ(settings.appDefault.at(settings.appPromptIndex.at(L"wd")).locate, L"C:\\usr\\bin\\lowriter");
    EXPECT_EQ(settings.appDefault.at(settings.appPromptIndex.at(L"bg")).locate, L"C:\\usr\\bin\\localc");
    ASSERT_FALSE(settings.indexDirs.empty());
    EXPECT_EQ(static_cast<int>(settings.indexDirs.size()), settings.indexDirSeq);
    EXPECT_TRUE(settings.webShortUser.empty());
    EXPECT_EQ(0, settings.webShortUserSeq);
    EXPECT_TRUE(settings.downloads.empty());
}

}  // namespace
