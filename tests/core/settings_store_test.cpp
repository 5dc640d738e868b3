#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/key_value_file.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/win32/paths.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::CapturedLog;
using kelo_test::FakeSettingsHost;
using kelo_test::WriteSettingsFile;

const char kSmallFile[] =
    "WEB_SHORT_CURRENT=WS_S_1\n"
    "DEFAULT_DOWNLOAD_POSITION=E:\\downloads\\kelo\n"
    "AUTO_START=true\n"
    "WEB_SHORT_DEFAULT={\"seq\": 1, \"items\": [{\"id\": \"WS_S_1\", \"prompt\": \"bd\", \"name\": \"百度\", "
    "\"api\": \"https://www.baidu.com/s?word=%1&a=b\"}]}\n"
    "WEB_SHORT_USER={\"seq\": 2, \"items\": [{\"id\": \"WS_U_2\", \"prompt\": \"mine\", \"name\": \"我的\"}]}\n"
    "APP_SETTING_DEFAULT={\"seq\": 0, \"items\": [{\"id\": \"APP_S_1\", \"prompt\": \"zd\", \"name\": \"终端\"}]}\n"
    "INDEX_DIRS={\"seq\": 1, \"items\": [{\"id\": \"ID_S_1\", \"path\": \"%desktop%\"}]}\n";

std::wstring ValueIn(const std::wstring& path, const std::wstring& key) {
    CKeyValueFile file;
    file.Load(path);
    return file.Get(key);
}

class SettingsStore : public ::testing::Test {
protected:
    FakeSettingsHost host;
    std::wstring path = L"c:\\home\\appdata\\tarnel\\user\\default.zq";
};

TEST_F(SettingsStore, DownloadFolderFollowsTheDriveRule) {
    struct Case {
        bool addFixedD;
        unsigned dType;
        const char* stored;  // null: key absent
        const wchar_t* expected;
        std::uint16_t dirty;
    };
    const Case cases[] = {
        {false, 0, "E:\\downloads\\kelo", L"C:\\downloads\\kelo", DIRTY_DOWNLOAD_POSITION},
        {true, win::DRIVE_REMOVABLE, "E:\\downloads\\kelo", L"C:\\downloads\\kelo", DIRTY_DOWNLOAD_POSITION},
        {true, win::DRIVE_FIXED, "E:\\downloads\\kelo", L"E:\\downloads\\kelo", 0},
        {false, 0, nullptr, L"C:\\", DIRTY_DOWNLOAD_POSITION},
        {false, 0, "D:", L"C:\\", DIRTY_DOWNLOAD_POSITION},
    };
    for (const Case& c : cases) {
        FakeSettingsHost local;
        if (c.addFixedD) local.home.AddDrive(L'D', c.dType);
        std::string text = "AUTO_START=true\n";
        if (c.stored) text += std::string("DEFAULT_DOWNLOAD_POSITION=") + c.stored + "\n";
        WriteSettingsFile(local.UserDefaults(), text);
        CSettings settings(local.UserDefaults(), &local);
        EXPECT_EQ(c.expected, settings.downloadPosition) << (c.stored ? c.stored : "(absent)");
        EXPECT_EQ(c.dirty, settings.dirty & ~DIRTY_SCALARS);
        // The file keeps its own value: the folder is never written back.
        settings.dirty |= DIRTY_SCALARS;
        ASSERT_TRUE(settings.SaveUser(L""));
        if (c.stored) {
            EXPECT_EQ(Utf8ToWide(c.stored), ValueIn(local.UserDefaults(), L"DEFAULT_DOWNLOAD_POSITION"));
        }
    }
}

// A download folder in a place every user may write to (as /tmp) is the user's
// own: made for this user alone, and refused when another user made it first or
// put a link there, in which case the user's downloads go to a folder of the
// user's data. The stored setting stays as it was.
TEST_F(SettingsStore, ADownloadFolderInASharedPlaceIsTheUsersOwn) {
    FakeSettingsHost local;
    local.home.AddDrive(L'D', win::DRIVE_FIXED);  // the folder as stored, no drive rule
    const std::string shared = FakeSettingsHost::Linux(L"C:\\tmp");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string elsewhere = FakeSettingsHost::Linux(L"C:\\elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    const bool root = geteuid() == 0;
    ASSERT_EQ(mkdir((shared + "/theirs").c_str(), 0755), 0);
    if (root) {
        ASSERT_EQ(chown((shared + "/theirs").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(symlink(elsewhere.c_str(), (shared + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((shared + "/open").c_str(), 0700), 0);
    ASSERT_EQ(chmod((shared + "/open").c_str(), 0777), 0);
    const std::wstring own = local.BuildPath(L"%appdata%\\Tarnel\\Download\\");
    struct Case {
        const char* stored;
        bool taken;
    } cases[] = {
        {"C:\\tmp\\KeloDownload\\", true},  // made now, for this user alone
        {"C:\\tmp\\theirs\\", !root},       // another user's (needs the right to give it away)
        {"C:\\tmp\\link\\", false},         // a link put in its place
        {"C:\\tmp\\open\\", true},          // this user's, made private
        {"C:\\elsewhere\\kelo\\", true},    // not in a shared place: as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CapturedLog log(local);
        WriteSettingsFile(local.UserDefaults(), std::string("DEFAULT_DOWNLOAD_POSITION=") + c.stored + "\n");
        CSettings settings(local.UserDefaults(), &local);
        const std::wstring stored = Utf8ToWide(c.stored);
        EXPECT_EQ(settings.downloadPosition, c.taken ? stored : own);
        struct stat st;
        ASSERT_EQ(lstat(FakeSettingsHost::Linux(settings.downloadPosition).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        if (settings.downloadPosition.compare(0, 7, L"C:\\tmp\\") == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        EXPECT_EQ(log.Text().find(L"is not this user's own") != std::wstring::npos, !c.taken) << log.Text();
        settings.dirty |= DIRTY_SCALARS;
        ASSERT_TRUE(settings.SaveUser(L""));
        EXPECT_EQ(stored, ValueIn(local.UserDefaults(), L"DEFAULT_DOWNLOAD_POSITION"));
    }
    // What the link led to was left alone.
    struct stat st;
    ASSERT_EQ(stat(elsewhere.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsStore, LoadFillsListsIndexesAndCurrentChannel) {
    WriteSettingsFile(path, kSmallFile);
    CSettings settings(path, &host);
    EXPECT_EQ(L"WS_S_1", settings.webShortCurrent);
    EXPECT_EQ(L"https://www.tarnel.com/zq/user/", settings.serverBaseUrl);
    ASSERT_EQ(1u, settings.webShortDefault.size());
    EXPECT_EQ(ITEM_KIND_WEB_DEFAULT, settings.webShortDefault.at(L"WS_S_1").kind);
    EXPECT_EQ(L"https://www.baidu.com/s?word=%1&a=b", settings.webShortDefault.at(L"WS_S_1").api);
    EXPECT_EQ(ITEM_KIND_WEB_USER, settings.webShortUser.at(L"WS_U_2").kind);
    EXPECT_EQ(2, settings.webShortUserSeq);
    EXPECT_EQ(L"WS_S_1", settings.webShortPromptIndex.at(L"bd"));
    EXPECT_EQ(L"WS_U_2", settings.webShortPromptIndex.at(L"mine"));
    EXPECT_EQ(L"APP_S_1", settings.appPromptIndex.at(L"zd"));
    EXPECT_EQ(ITEM_KIND_INDEX_DIR, settings.indexDirs.at(L"ID_S_1").kind);
    EXPECT_TRUE(settings.siteShortDefault.empty());
}

TEST_F(SettingsStore, ServerAddressComesFromTheRunThenTheInstallationThenTheBuiltIn) {
    WriteSettingsFile(path, kSmallFile);
    WriteSettingsFile(host.ProgramDefaults(), "SERVER_ADDRESS=http://127.0.0.1:8080\n");
    EXPECT_EQ(L"http://127.0.0.1:8080/zq/user/", CSettings(path, &host).serverBaseUrl);

    SetServerAddress(L"http://127.0.0.1:9999");
    EXPECT_EQ(L"http://127.0.0.1:9999/zq/user/", CSettings(path, &host).serverBaseUrl);
    SetServerAddress(L"");

    WriteSettingsFile(host.ProgramDefaults(), "AUTO_START=true\n");
    EXPECT_EQ(L"https://www.tarnel.com/zq/user/", CSettings(path, &host).serverBaseUrl);
}

TEST_F(SettingsStore, SaveUserWritesOnlyChangedGroupsAndAlwaysIndexFolders) {
    WriteSettingsFile(path, kSmallFile);
    CSettings settings(path, &host);
    const std::wstring webBefore = settings.file.Get(L"WEB_SHORT_DEFAULT");
    const std::wstring appBefore = settings.file.Get(L"APP_SETTING_DEFAULT");
    const std::wstring dirsBefore = settings.file.Get(L"INDEX_DIRS");

    // Nothing marked: the lists keep the text they were loaded with, but the
    // index folders are written back in the styled layout.
    settings.dirty = DIRTY_SCALARS;
    ASSERT_TRUE(settings.SaveUser(L""));
    EXPECT_EQ(0, settings.dirty);
    EXPECT_EQ(webBefore, ValueIn(path, L"WEB_SHORT_DEFAULT"));
    EXPECT_EQ(appBefore, ValueIn(path, L"APP_SETTING_DEFAULT"));
    EXPECT_NE(dirsBefore, ValueIn(path, L"INDEX_DIRS"));

    // A scalar change together with an application change covers the bits of the
    // web channels as well, so both are written.
    settings.dirty = DIRTY_SCALARS | DIRTY_APPS;
    ASSERT_TRUE(settings.SaveUser(L""));
    EXPECT_NE(webBefore, ValueIn(path, L"WEB_SHORT_DEFAULT"));
    EXPECT_NE(appBefore, ValueIn(path, L"APP_SETTING_DEFAULT"));
    EXPECT_EQ(std::wstring::npos, ValueIn(path, L"WEB_SHORT_DEFAULT").find(L'\n'));  // joined back on reading
}

TEST_F(SettingsStore, CurrentChannelOnSaveUserAndSaveAll) {
    WriteSettingsFile(path, kSmallFile);
    const std::wstring other = L"c:\\home\\appdata\\tarnel\\user\\other.zq";
    {
        CSettings settings(path, &host);
        settings.webShortCurrent.clear();
        ASSERT_TRUE(settings.SaveAll(other));
        EXPECT_EQ(L"WS_S_1", ValueIn(other, L"WEB_SHORT_CURRENT"));
        settings.dirty = DIRTY_SCALARS;
        ASSERT_TRUE(settings.SaveUser(L""));
        EXPECT_FALSE(CKeyValueFile(path, true).Has(L"WEB_SHORT_CURRENT"));
    }
}

TEST_F(SettingsStore, SaveUserTargetsTheUsersOwnFile) {
    WriteSettingsFile(path, kSmallFile);
    CSettings settings(path, &host);
    settings.dirty = DIRTY_SCALARS;
    ASSERT_TRUE(settings.SaveUser(L"Alice"));
    const std::wstring userFile = L"c:\\home\\appdata\\tarnel\\user\\Alice\\Alice.zq";
    EXPECT_EQ(L"WS_S_1", ValueIn(userFile, L"WEB_SHORT_CURRENT"));
}

TEST_F(SettingsStore, FailedSaveKeepsTheChangesMarked) {
    WriteSettingsFile(path, kSmallFile);
    CSettings settings(path, &host);
    settings.SetBool(L"AUTO_START", false);
    // A user name that cannot be a folder name has no file to go to.
    EXPECT_FALSE(settings.SaveUser(L"..\\evil"));
    EXPECT_EQ(DIRTY_SCALARS, settings.dirty & DIRTY_SCALARS);
    // A folder that does not exist.
    host.appData = L"c:\\no\\such\\folder";
    EXPECT_FALSE(settings.SaveUser(L""));
    EXPECT_EQ(DIRTY_SCALARS, settings.dirty & DIRTY_SCALARS);
    host.appData = L"c:\\home\\appdata";
    EXPECT_TRUE(settings.SaveUser(L""));
    EXPECT_EQ(0, settings.dirty);
    EXPECT_EQ(L"false", ValueIn(path, L"AUTO_START"));
}

TEST_F(SettingsStore, ChineseTextSurvivesSaveAndLoadByteForByte) {
    WriteSettingsFile(path, kSmallFile);
    {
        CSettings settings(path, &host);
        settings.webShortUser.at(L"WS_U_2").abstract = L"中文说明，含全角标点";
        settings.dirty = DIRTY_WEB_SHORTS;
        ASSERT_TRUE(settings.SaveUser(L""));
    }
    const std::string firstBytes = kelo_test::ReadFileBytes(FakeSettingsHost::Linux(path));
    // The stored file is code page 936: 中文 appears as its two-byte codes.
    std::string plain = firstBytes;
    ScrambleBuffer(reinterpret_cast<unsigned char*>(&plain[0]), plain.size());
    EXPECT_NE(std::string::npos, plain.find("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(std::string::npos, plain.find("\\u"));
    {
        CSettings settings(path, &host);
        EXPECT_EQ(L"我的", settings.webShortUser.at(L"WS_U_2").name);
        EXPECT_EQ(L"中文说明，含全角标点", settings.webShortUser.at(L"WS_U_2").abstract);
        EXPECT_EQ(L"百度", settings.webShortDefault.at(L"WS_S_1").name);
        settings.dirty = DIRTY_WEB_SHORTS;
        ASSERT_TRUE(settings.SaveUser(L""));
    }
    EXPECT_EQ(firstBytes, kelo_test::ReadFileBytes(FakeSettingsHost::Linux(path)));
}

TEST_F(SettingsStore, TextTheCodePageCannotHoldDoesNotBlockSaving) {
    WriteSettingsFile(path, kSmallFile);
    // Neither the emoji nor the r with caron exist in code page 936.
    const std::wstring name = L"caf\u00E9 \U0001F600 \u0159";
    {
        CSettings settings(path, &host);
        channel_info mine;
        mine.prompt = L"emo";
        mine.name = name;
        settings.AddUserItem(mine, ITEM_KIND_WEB);
        settings.SetBool(L"AUTO_START", false);
        ASSERT_TRUE(settings.SaveUser(L""));
        EXPECT_EQ(0, settings.dirty);
    }
    CSettings settings(path, &host);
    EXPECT_FALSE(settings.GetBool(L"AUTO_START"));
    ASSERT_NE(nullptr, settings.FindWebShortByPrompt(L"emo"));
    EXPECT_EQ(name, settings.FindWebShortByPrompt(L"emo")->name);
    EXPECT_EQ(L"我的", settings.webShortUser.at(L"WS_U_2").name);

    // A setting has no escapes: such a value is refused and the old one kept.
    settings.SetString(L"WEB_SHORT_CURRENT", L"WS_\U0001F600");
    EXPECT_EQ(L"WS_S_1", settings.GetString(L"WEB_SHORT_CURRENT"));
    EXPECT_TRUE(settings.SaveUser(L""));

    // The current channel is written by the save itself: a channel whose id the
    // code page cannot hold (a pushed one) keeps the stored current channel and
    // does not stop the other changes from being saved.
    channel_info pushed;
    pushed.id = L"WS_S_\U0001F600";
    pushed.prompt = L"px";
    settings.webShortDefault.emplace(pushed.id, pushed);
    settings.SetCurrentWebShort(pushed.id.c_str());
    settings.SetBool(L"AUTO_START", true);
    EXPECT_TRUE(settings.SaveUser(L""));
    EXPECT_EQ(0, settings.dirty);
    EXPECT_EQ(L"WS_S_1", ValueIn(path, L"WEB_SHORT_CURRENT"));
    EXPECT_EQ(L"true", ValueIn(path, L"AUTO_START"));
    const std::wstring other = L"c:\\home\\appdata\\tarnel\\user\\other.zq";
    EXPECT_TRUE(settings.SaveAll(other));
    EXPECT_EQ(L"WS_S_1", ValueIn(other, L"WEB_SHORT_CURRENT"));
    EXPECT_EQ(pushed.id, settings.webShortCurrent);  // this run still uses it
}

// A line break in a value or in the current channel's id would split its line,
// and the second half would replace a whole list at the next load.
TEST_F(SettingsStore, ControlCharactersNeverReachTheFile) {
    WriteSettingsFile(path, kSmallFile);
    {
        CSettings settings(path, &host);
        kelo_test::CapturedLog log(host);
        settings.SetString(L"AUTO_START", L"false\nWEB_SHORT_DEFAULT={\"items\": null}");
        EXPECT_EQ(L"true", settings.GetString(L"AUTO_START"));
        channel_info odd;
        odd.id = L"WS_S_1\nWEB_SHORT_USER={\"items\": null}";
        settings.webShortDefault.emplace(odd.id, odd);
        settings.SetCurrentWebShort(odd.id.c_str());
        EXPECT_TRUE(settings.SaveUser(L""));
        EXPECT_NE(std::wstring::npos, log.Text().find(L"holds control characters"));
    }
    CSettings settings(path, &host);
    EXPECT_EQ(L"true", settings.GetString(L"AUTO_START"));
    EXPECT_EQ(L"WS_S_1", settings.GetString(L"WEB_SHORT_CURRENT"));
    EXPECT_EQ(1u, settings.webShortDefault.count(L"WS_S_1"));
    EXPECT_EQ(1u, settings.webShortUser.count(L"WS_U_2"));
}

TEST_F(SettingsStore, ReloadKeepsPluginsCountersAndTheirKeywords) {
    WriteSettingsFile(path, kSmallFile);
    CSettings settings(path, &host);
    channel_info plugin;
    plugin.id = L"my-plugin";
    plugin.prompt = L"pl";
    settings.pluginChannels.emplace(plugin.id, plugin);
    settings.webShortPromptIndex.emplace(L"pl", L"my-plugin");
    settings.siteShortUserSeq = 7;

    const std::wstring second = L"c:\\home\\appdata\\tarnel\\user\\second.zq";
    WriteSettingsFile(second, "AUTO_START=false\n"
                              "WEB_SHORT_DEFAULT={\"seq\": 4, \"items\": [{\"id\": \"WS_S_9\", \"prompt\": \"gg\"}]}\n");
    settings.Reload(second);
    EXPECT_EQ(0, settings.dirty & ~DIRTY_DOWNLOAD_POSITION);
    EXPECT_FALSE(settings.GetBool(L"AUTO_START"));
    EXPECT_EQ(1u, settings.webShortDefault.size());
    EXPECT_TRUE(settings.webShortUser.empty());
    EXPECT_EQ(7, settings.siteShortUserSeq);  // its key is missing: the counter stays
    EXPECT_EQ(1u, settings.pluginChannels.size());
    ASSERT_NE(nullptr, settings.FindWebShortByPrompt(L"pl"));
    EXPECT_EQ(L"my-plugin", settings.FindWebShortByPrompt(L"pl")->id);
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"bd"));
    EXPECT_EQ(L"", settings.webShortCurrent);
}

TEST_F(SettingsStore, ReloadAskedForElsewhereRunsOnTheUiThread) {
    WriteSettingsFile(path, kSmallFile);
    CSettings settings(path, &host);
    const std::wstring second = L"c:\\home\\appdata\\tarnel\\user\\second.zq";
    WriteSettingsFile(second, "AUTO_START=false\nBOX_STATIC_MAIN_PAGE=http://old/\n");
    const std::wstring page = L"http://pushed/";
    settings.RequestReload(second, &page);
    // Nothing changes until the UI thread runs the work.
    EXPECT_TRUE(settings.GetBool(L"AUTO_START"));
    EXPECT_EQ(0, host.reloadNotices);
    EXPECT_EQ(1, host.RunUiTasks());
    EXPECT_FALSE(settings.GetBool(L"AUTO_START"));
    EXPECT_EQ(L"http://pushed/", host.staticMainPage);
    EXPECT_EQ(L"http://old/", settings.GetString(L"BOX_STATIC_MAIN_PAGE"));  // the file's value after the reload
    EXPECT_EQ(1, host.reloadNotices);
    // A second run has nothing left to do.
    EXPECT_FALSE(settings.RunPendingReload());
}

TEST_F(SettingsStore, MissingFileLoadsEmptyAndLaterRequestsReplaceEarlierOnes) {
    CSettings settings(L"c:\\home\\appdata\\tarnel\\user\\missing.zq", &host);
    EXPECT_TRUE(settings.webShortDefault.empty());
    EXPECT_FALSE(settings.GetBool(L"AUTO_START"));

    WriteSettingsFile(path, kSmallFile);
    settings.RequestReload(L"c:\\home\\appdata\\tarnel\\user\\missing.zq");
    settings.RequestReload(path);
    host.RunUiTasks();
    EXPECT_EQ(1u, settings.webShortDefault.size());
    EXPECT_EQ(1, host.reloadNotices);
}

// The update request reads settings on its own thread while the UI thread may be
// reloading or changing the store: a reader sees the old or the new value, never
// a file being replaced under it. (Not timed: a fixed number of rounds.)
TEST_F(SettingsStore, ScalarsCanBeReadOnAnotherThreadWhileTheStoreChanges) {
    WriteSettingsFile(path, std::string(kSmallFile) + "CURSETTINGVER=7\n");
    CSettings settings(path, &host);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            const int version = settings.GetInt(L"CURSETTINGVER");
            if (version != 7 && version != 8) ++wrong;
            if (!settings.GetBool(L"AUTO_START")) ++wrong;
        }
    });
    for (int round = 0; round < 300; ++round) {
        settings.Reload(path);
        settings.SetInt(L"CURSETTINGVER", 8);
        settings.SetCurrentWebShort(round % 2 ? L"WS_S_1" : L"WS_U_2");
        settings.dirty |= DIRTY_WEB_SHORTS;
        ASSERT_TRUE(settings.SaveUser(L""));
    }
    done = true;
    reader.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
