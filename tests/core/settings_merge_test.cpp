#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "core/key_value_file.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "platform/win32/paths.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::FakeSettingsHost;
using kelo_test::ReadFixture;
using kelo_test::WriteSettingsFile;

class SettingsMerge : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSettingsFile(host.ProgramDefaults(), ReadFixture("merge_defaults.txt"));
        WriteSettingsFile(userPath, ReadFixture("merge_user.txt"));
        // The usual case: the user file is also the output.
        CSettings::MergeFiles(&host, host.ProgramDefaults(), userPath, userPath);
        merged.Load(userPath, &host);
    }

    FakeSettingsHost host;
    std::wstring userPath = L"c:\\home\\appdata\\tarnel\\user\\default.zq";
    CSettings merged;
};

TEST_F(SettingsMerge, BuiltInListsKeepTheDefaultsItemsWithTheUsersKeywordAndState) {
    ASSERT_EQ(2u, merged.webShortDefault.size());
    const channel_info& baidu = merged.webShortDefault.at(L"WS_S_3");
    EXPECT_EQ(L"baidu", baidu.prompt);
    EXPECT_EQ(L"0", baidu.flag);
    EXPECT_EQ(L"百度", baidu.name);
    EXPECT_EQ(L"https://b/?w=%1", baidu.api);
    EXPECT_EQ(L"Baidu", baidu.class_);
    EXPECT_EQ(0u, merged.webShortDefault.count(L"WS_S_99"));
    EXPECT_EQ(L"gg", merged.webShortDefault.at(L"WS_S_1").prompt);
    EXPECT_EQ(3, merged.webShortDefaultSeq);  // the counters of built-in lists are the defaults'
    EXPECT_EQ(1u, merged.siteShortDefault.size());
}

TEST_F(SettingsMerge, UserListsBringTheUsersItemsAndCounters) {
    ASSERT_EQ(2u, merged.webShortUser.size());
    // An id both files have: the defaults' record with the user's keyword and state.
    const channel_info& shared = merged.webShortUser.at(L"WS_U_1");
    EXPECT_EQ(L"from defaults", shared.name);
    EXPECT_EQ(L"mine", shared.prompt);
    EXPECT_EQ(L"0", shared.flag);
    EXPECT_EQ(L"维基", merged.webShortUser.at(L"WS_U_3").name);
    EXPECT_EQ(3, merged.webShortUserSeq);
    EXPECT_EQ(1u, merged.siteShortUser.count(L"SS_U_2"));
    EXPECT_EQ(2, merged.siteShortUserSeq);
}

TEST_F(SettingsMerge, IndexFoldersKeepTheDefaultsVersionOfASharedId) {
    ASSERT_EQ(2u, merged.indexDirs.size());
    EXPECT_EQ(L"%desktop%", merged.indexDirs.at(L"ID_S_1").path);
    EXPECT_EQ(L"c:\\work", merged.indexDirs.at(L"ID_S_2").path);
    EXPECT_EQ(2, merged.indexDirSeq);
}

TEST_F(SettingsMerge, ApplicationsAndDownloadsComeFromTheDefaults) {
    EXPECT_EQ(1u, merged.appDefault.size());
    EXPECT_TRUE(merged.appUser.empty());
    EXPECT_EQ(0, merged.appUserSeq);
    EXPECT_EQ(nullptr, merged.FindAppByPrompt(L"ed"));
}

TEST_F(SettingsMerge, ScalarsListedForTheUserComeFromTheUserWhenSet) {
    struct Case {
        const wchar_t* key;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"AUTO_START", L"false"},                             // set by the user
        {L"SHORT_KEY", L"65574"},                              // set by the user
        {L"CURSETTINGVER", L"4"},                              // the user file's own version
        {L"WEB_SHORT_CURRENT", L"WS_U_3"},                     // the user's current channel
        {L"AUTO_UPDATE", L"true"},                             // only in the defaults
        {L"BOX_MAIN_PAGE", L"http://defaults.example/"},       // empty for the user
        {L"BOX_STATIC_MAIN_PAGE", L"http://static.example/"},  // never the user's
        {L"DEFAULT_DOWNLOAD_POSITION", L"D:\\defaults\\"},     // never the user's
    };
    CKeyValueFile file(userPath, true);
    for (const Case& c : cases) EXPECT_EQ(c.expected, file.Get(c.key)) << std::string(c.key, c.key + wcslen(c.key));
    EXPECT_EQ(L"WS_U_3", merged.webShortCurrent);
}

TEST_F(SettingsMerge, CurrentChannelSetOnlyInTheDefaultsStays) {
    const std::wstring other = L"c:\\home\\appdata\\tarnel\\user\\other.zq";
    WriteSettingsFile(other, "AUTO_START=false\n");
    const std::wstring out = L"c:\\home\\appdata\\tarnel\\user\\out.zq";
    CSettings::MergeFiles(&host, host.ProgramDefaults(), other, out);
    CKeyValueFile file(out, true);
    EXPECT_EQ(L"WS_S_3", file.Get(L"WEB_SHORT_CURRENT"));
    EXPECT_EQ(L"false", file.Get(L"AUTO_START"));
    // Every list is written, in the styled layout.
    EXPECT_NE(std::wstring::npos, file.Get(L"WEB_SHORT_USER").find(L"   \"items\" : ["));
    EXPECT_NE(std::wstring::npos, file.Get(L"DEFAULT_DOWNLOAD_URL").find(L"\"items\" : null"));
}

TEST_F(SettingsMerge, MissingFilesMergeToWhatTheOtherSideHas) {
    const std::wstring missing = L"c:\\home\\appdata\\tarnel\\user\\missing.zq";
    const std::wstring out = L"c:\\home\\appdata\\tarnel\\user\\out.zq";
    CSettings::MergeFiles(&host, host.ProgramDefaults(), missing, out);
    CSettings result(out, &host);
    EXPECT_EQ(2u, result.webShortDefault.size());
    EXPECT_EQ(L"bd", result.webShortDefault.at(L"WS_S_3").prompt);
    EXPECT_EQ(1u, result.webShortUser.size());
}

// Without its defaults the merge would leave the user's file only the user's
// lists and chosen settings: the file stays as it was instead.
TEST(SettingsMergeWithoutDefaults, TheUsersFileIsKept) {
    FakeSettingsHost host;
    const std::wstring userPath = L"c:\\home\\appdata\\tarnel\\user\\default.zq";
    const std::string userLinux = FakeSettingsHost::Linux(userPath);
    WriteSettingsFile(userPath, ReadFixture("merge_user.txt"));
    const std::string before = kelo_test::ReadFileBytes(userLinux);
    const std::wstring damaged = L"c:\\home\\appdata\\tarnel\\damaged.zq";
    kelo_test::WriteFileBytes(FakeSettingsHost::Linux(damaged), "\xff\xfe\xff");
    const std::wstring empty = L"c:\\home\\appdata\\tarnel\\empty.zq";
    kelo_test::WriteFileBytes(FakeSettingsHost::Linux(empty), "");
    for (const std::wstring& defaults : {host.ProgramDefaults(), damaged, empty}) {
        CSettings::MergeFiles(&host, defaults, userPath, userPath);
        EXPECT_TRUE(before == kelo_test::ReadFileBytes(userLinux)) << FakeSettingsHost::Linux(defaults);
    }
    CSettings kept(userPath, &host);
    EXPECT_EQ(1u, kept.appUser.count(L"APP_U_5"));
    EXPECT_EQ(L"http://user-static.example/", kept.GetString(L"BOX_STATIC_MAIN_PAGE"));
}

// A user file that is no text in the code page: its bytes are kept under another
// name and the merge makes the file again, so the store has settings to run with.
TEST(SettingsMergeOfAFileThatIsNoText, TheFileIsKeptAsideAndMadeAgain) {
    FakeSettingsHost host;
    WriteSettingsFile(host.ProgramDefaults(), ReadFixture("merge_defaults.txt"));
    const std::wstring userPath = L"c:\\home\\appdata\\tarnel\\user\\alice.zq";
    const std::string userLinux = FakeSettingsHost::Linux(userPath);
    const std::string bad = "AUTO_START=true\r\nBOX_MAIN_PAGE=\x81\x20x\r\n";
    ASSERT_TRUE(ReplaceFileBytes(userPath, bad, true));
    kelo_test::CapturedLog log(host);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ASSERT_TRUE(ReplaceFileBytes(userPath, bad, true));
        }
        CSettings::MergeFiles(&host, host.ProgramDefaults(), userPath, userPath);
        CSettings merged(userPath, &host);
        EXPECT_EQ(2u, merged.webShortDefault.size());
        EXPECT_EQ(L"http://defaults.example/", merged.GetString(L"BOX_MAIN_PAGE"));
    }
    // Both damaged versions are kept, the second under a name of its own.
    std::string kept = kelo_test::ReadFileBytes(userLinux + ".damaged");
    ScrambleBuffer(reinterpret_cast<unsigned char*>(&kept[0]), kept.size());
    EXPECT_EQ(bad, kept);
    EXPECT_TRUE(kelo_test::FileExists(userLinux + ".damaged-1"));
    EXPECT_NE(std::wstring::npos,
              log.Text().find(L"kept as " + win::ShownPath(userPath + L".damaged") + L" and made again"));
}

}  // namespace
