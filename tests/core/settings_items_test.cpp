/*
 * Tests how CSettings finds, adds, changes, removes, lists and searches items once they are in
 * memory. The fixture fills the maps by hand and builds the prompt indexes from them. The tests
 * then check three things that must stay in step after a change: the map that holds the item, the
 * index that leads from a keyword to its id, and the dirty bits that mark a group as changed. The
 * tests at the end turn to the per-user file: which account names are accepted, and whether the
 * file can be saved.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/toolkit/ptr_array.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::FakeSettingsHost;

// Builds a channel with the fields the tests look at. The flag defaults to "1", switched on, and
// the fields not given here stay empty.
channel_info Channel(const wchar_t* id, const wchar_t* prompt, const wchar_t* name, const wchar_t* flag = L"1",
                     const wchar_t* abstract = L"") {
    channel_info c;
    c.id = id;
    c.prompt = prompt;
    c.name = name;
    c.flag = flag;
    c.abstract = abstract;
    return c;
}

// A store with built-in and user web channels, a plug-in and an application with
// a download entry, indexed as a load would index them.
class SettingsItems : public ::testing::Test {
protected:
    void SetUp() override {
        for (const channel_info& c : {Channel(L"WS_S_1", L"bd", L"百度"), Channel(L"WS_S_2", L"gg", L"谷歌")})
            settings.webShortDefault.emplace(c.id, c);
        for (const channel_info& c : {Channel(L"WS_U_1", L"bd", L"my baidu"), Channel(L"WS_U_4", L"wk", L"wiki")})
            settings.webShortUser.emplace(c.id, c);
        // The counter equals the highest number in use, WS_U_4, and not the number of items, which
        // is two. The next new channel is therefore number 5.
        settings.webShortUserSeq = 4;
        settings.pluginChannels.emplace(L"PLUG", Channel(L"PLUG", L"pl", L"plug-in"));
        // The order sets who owns a shared prompt: the built-in list is indexed first, so "bd"
        // belongs to WS_S_1 and WS_U_1 gets no entry.
        for (ChannelMap* list : {&settings.webShortDefault, &settings.webShortUser, &settings.pluginChannels})
            CSettings::BuildChannelPromptIndex(*list, settings.webShortPromptIndex);
        app_info app;
        app.id = L"APP_S_1";
        app.prompt = L"zd";
        app.name = L"terminal";
        settings.appDefault.emplace(app.id, app);
        app.id = L"APP_U_1";
        app.prompt = L"ed";
        // appUserSeq is left at 0 although APP_U_1 now exists. The numbering test relies on this
        // counter being behind its list.
        settings.appUser.emplace(app.id, app);
        CSettings::BuildAppPromptIndex(settings.appDefault, settings.appPromptIndex);
        CSettings::BuildAppPromptIndex(settings.appUser, settings.appPromptIndex);
        download_info d;
        d.id = L"APP_U_1";
        d.prompt = L"ed";
        d.url = L"http://get/ed";
        settings.downloads.emplace(d.id, d);
    }

    CSettings settings;
};

TEST_F(SettingsItems, LookupsByIdAndPrompt) {
    EXPECT_EQ(L"百度", settings.FindWebShortById(L"WS_S_1")->name);
    EXPECT_EQ(L"plug-in", settings.FindWebShortById(L"PLUG")->name);
    EXPECT_EQ(nullptr, settings.FindWebShortById(nullptr));
    EXPECT_EQ(nullptr, settings.FindWebShortById(L"nope"));
    // The built-in owner of a shared prompt wins.
    EXPECT_EQ(L"WS_S_1", settings.FindWebShortByPrompt(L"bd")->id);
    EXPECT_EQ(L"PLUG", settings.FindWebShortByPrompt(L"pl")->id);
    // Prompts are matched with case, so "BD" does not find "bd".
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"BD"));
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(nullptr));
    EXPECT_EQ(L"APP_U_1", settings.FindAppByPrompt(L"ed")->id);
    // Sites have an index of their own, so a web channel's prompt is not found among them.
    EXPECT_EQ(nullptr, settings.FindSiteShortByPrompt(L"bd"));
    ASSERT_NE(nullptr, settings.GetDownloadUrl(L"APP_U_1"));
    EXPECT_EQ(L"http://get/ed", *settings.GetDownloadUrl(L"APP_U_1"));
    EXPECT_EQ(nullptr, settings.GetDownloadUrl(L"APP_S_1"));
    // An index entry whose item is gone finds nothing.
    settings.webShortPromptIndex[L"ghost"] = L"WS_U_99";
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"ghost"));
}

TEST_F(SettingsItems, AddUserItemNumbersNewItemsFromTheCounter) {
    channel_info c = Channel(L"", L"new", L"new one");
    // The new id is written back into the caller's record: the counter goes from 4 to 5 and the id
    // becomes WS_U_5. The item is indexed in the same call, so its prompt works at once.
    settings.AddUserItem(c, ITEM_KIND_WEB);
    EXPECT_EQ(L"WS_U_5", c.id);
    EXPECT_EQ(5, settings.webShortUserSeq);
    EXPECT_EQ(DIRTY_WEB_SHORTS, settings.dirty & DIRTY_WEB_SHORTS);
    EXPECT_EQ(L"WS_U_5", settings.FindWebShortByPrompt(L"new")->id);

    channel_info site = Channel(L"", L"s", L"site");
    settings.AddUserItem(site, ITEM_KIND_SITE);
    EXPECT_EQ(L"SS_U_1", site.id);
    // The counter is behind the list (APP_U_1 exists at 0): the number is passed over.
    app_info app;
    app.name = L"new app";
    settings.AddUserItem(app, ITEM_KIND_APP);
    EXPECT_EQ(L"APP_U_2", app.id);
    EXPECT_EQ(2, settings.appUserSeq);
    EXPECT_EQ(L"terminal", settings.appUser.at(L"APP_U_1").name);
    EXPECT_EQ(L"new app", settings.appUser.at(L"APP_U_2").name);
    cata_info dir;
    dir.path = L"c:\\x";
    settings.AddUserItem(dir, ITEM_KIND_INDEX_DIR);
    // Index folders are numbered with the prefix "ID_S_", unlike the "_U_" ids that the other
    // groups give to added items.
    EXPECT_EQ(L"ID_S_1", dir.id);
    EXPECT_EQ(DIRTY_INDEX_DIRS, settings.dirty & DIRTY_INDEX_DIRS);
    // A record of the wrong class for its group is refused.
    app_info wrong;
    settings.AddUserItem(wrong, ITEM_KIND_WEB);
    // The unchanged counter shows that the record was turned away before a number was used up for
    // it.
    EXPECT_EQ(5, settings.webShortUserSeq);
    // A counter a file set to the largest number starts again, passing over the
    // numbers in use (APP_U_1 and APP_U_2).
    settings.appUserSeq = INT_MAX;
    app_info last;
    last.name = L"after the largest";
    settings.AddUserItem(last, ITEM_KIND_APP);
    EXPECT_EQ(L"APP_U_3", last.id);
    EXPECT_EQ(3, settings.appUserSeq);
}

TEST_F(SettingsItems, UpdateItemByWhereTheItemLives) {
    struct Case {
        const wchar_t* id;
        std::uint16_t dirty;
        const ChannelMap* list;  // where the new name must be
    };
    const Case cases[] = {
        {L"WS_S_2", 0, &settings.webShortDefault},                          // built-in: memory only
        {L"WS_U_4", DIRTY_WEB_SHORTS, &settings.webShortUser},              // user item
        {L"PLUG", DIRTY_PLUGINS | DIRTY_WEB_SHORTS, &settings.pluginChannels},  // plug-in
        {L"WS_X_7", DIRTY_WEB_SHORTS, &settings.webShortUser},              // unknown: added to the user list
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the comparison below sees only the bits set by this one
        // update.
        settings.dirty = 0;
        // The key carries nothing but the id, so the item must be found by that alone. The new
        // content, with a prompt of its own such as "p-WS_S_2", comes from source.
        channel_info key;
        key.id = c.id;
        channel_info source = Channel(c.id, L"", L"renamed");
        source.prompt = std::wstring(L"p-") + c.id;
        settings.UpdateItem(key, ITEM_KIND_WEB, source);
        EXPECT_EQ(c.dirty, settings.dirty) << WideToUtf8(c.id);
        ASSERT_EQ(1u, c.list->count(c.id)) << WideToUtf8(c.id);
        EXPECT_EQ(L"renamed", c.list->at(c.id).name);
        EXPECT_EQ(c.id, settings.FindWebShortByPrompt(source.prompt.c_str())->id);
    }
    // The old keyword of an updated item is gone.
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"wk"));
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"gg"));
}

TEST_F(SettingsItems, UpdatingAnApplicationRenamesItsDownloadEntry) {
    // This is a copy and not a reference. Changing the stored item directly would wipe out its old
    // keyword "ed" before UpdateItem could see it.
    app_info source = settings.appUser.at(L"APP_U_1");
    source.prompt = L"editor";
    settings.UpdateItem(source, ITEM_KIND_APP, source);
    // The download entry has the same id as the application, and its prompt follows the change.
    // Both groups are then marked.
    EXPECT_EQ(L"editor", settings.downloads.at(L"APP_U_1").prompt);
    EXPECT_EQ(DIRTY_APPS | DIRTY_DOWNLOADS, settings.dirty);
    EXPECT_EQ(L"APP_U_1", settings.FindAppByPrompt(L"editor")->id);
}

TEST_F(SettingsItems, ReplacingOrRemovingAnItemLeavesAnotherOwnersKeyword) {
    // WS_U_1 shares "bd" with the built-in WS_S_1, which owns the index entry.
    settings.RemoveUserItem(ITEM_KIND_WEB, Channel(L"WS_U_1", L"", L""));
    EXPECT_EQ(0u, settings.webShortUser.count(L"WS_U_1"));
    ASSERT_NE(nullptr, settings.FindWebShortByPrompt(L"bd"));
    EXPECT_EQ(L"WS_S_1", settings.FindWebShortByPrompt(L"bd")->id);
    // Built-in items and plug-ins are never removed.
    settings.RemoveUserItem(ITEM_KIND_WEB, Channel(L"WS_S_2", L"", L""));
    settings.RemoveUserItem(ITEM_KIND_WEB, Channel(L"PLUG", L"", L""));
    EXPECT_EQ(1u, settings.webShortDefault.count(L"WS_S_2"));
    EXPECT_EQ(1u, settings.pluginChannels.count(L"PLUG"));
    // Removing the owner of a keyword frees it.
    settings.RemoveUserItem(ITEM_KIND_WEB, Channel(L"WS_U_4", L"", L""));
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"wk"));
    // An exact comparison: the refused removal of the plug-in must not have set DIRTY_PLUGINS.
    EXPECT_EQ(DIRTY_WEB_SHORTS, settings.dirty);
}

TEST_F(SettingsItems, SwitchingOffMovesTheKeywordToTheNameWithoutTakingOverAnother) {
    // The plug-in's name equals the keyword of another channel.
    settings.pluginChannels.at(L"PLUG").name = L"gg";
    channel_info* plug = settings.FindWebShortById(L"PLUG");
    // Switching off replaces the prompt "pl" with the name "gg". That keyword already belongs to
    // WS_S_2, so the plug-in holds the prompt but gets no index entry for it.
    EXPECT_TRUE(settings.SetItemEnabled(*plug, ITEM_KIND_WEB, L"0"));
    EXPECT_EQ(L"0", plug->flag);
    EXPECT_EQ(L"gg", plug->prompt);
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"pl"));        // the old keyword stops working
    EXPECT_EQ(L"WS_S_2", settings.FindWebShortByPrompt(L"gg")->id);  // the other channel keeps its own
    EXPECT_EQ(DIRTY_WEB_SHORTS | DIRTY_PLUGINS, settings.dirty);

    channel_info* user = settings.FindWebShortById(L"WS_U_4");
    EXPECT_TRUE(settings.SetItemEnabled(*user, ITEM_KIND_WEB, L"0"));
    EXPECT_EQ(L"wiki", user->prompt);
    EXPECT_EQ(L"WS_U_4", settings.FindWebShortByPrompt(L"wiki")->id);
    EXPECT_EQ(nullptr, settings.FindWebShortByPrompt(L"wk"));
    // Switching on again does not bring back "wk"; the prompt stays at the name it was given.
    EXPECT_TRUE(settings.SetItemEnabled(*user, ITEM_KIND_WEB, L"1"));
    EXPECT_EQ(L"1", user->flag);
    EXPECT_EQ(L"wiki", user->prompt);

    settings.dirty = 0;
    // A flag of "2" is refused: the call returns false and neither the item nor the dirty bits
    // change.
    EXPECT_FALSE(settings.SetItemEnabled(*user, ITEM_KIND_WEB, L"2"));
    EXPECT_EQ(0, settings.dirty);
    EXPECT_EQ(L"1", user->flag);

    // A built-in item: changed in memory, its group marked by the switch itself.
    channel_info* builtIn = settings.FindWebShortById(L"WS_S_2");
    // UpdateItem leaves dirty at 0 for a built-in item, but switching one on or off marks the web
    // group.
    EXPECT_TRUE(settings.SetItemEnabled(*builtIn, ITEM_KIND_WEB, L"0"));
    EXPECT_EQ(DIRTY_WEB_SHORTS, settings.dirty);
    EXPECT_EQ(L"WS_S_2", settings.FindWebShortByPrompt(L"谷歌")->id);
}

TEST_F(SettingsItems, EnumItemsTakesOneGroupAndItsLists) {
    struct Case {
        int kinds;
        std::vector<std::wstring> ids;
    };
    // The low byte picks the lists: 0x01 is the built-in one, 0x02 the user's items followed by
    // the plug-ins, and 0x00 takes both. The bits above it pick the group, and only one group is
    // used: 0x500 has the bits of 0x100 and 0x400 but gives just the web channels.
    const Case cases[] = {
        {0x101, {L"WS_S_1", L"WS_S_2"}},
        {0x102, {L"WS_U_1", L"WS_U_4", L"PLUG"}},
        {0x100, {L"WS_S_1", L"WS_S_2", L"WS_U_1", L"WS_U_4", L"PLUG"}},
        {0x500, {L"WS_S_1", L"WS_S_2", L"WS_U_1", L"WS_U_4", L"PLUG"}},
        {0x200, {L"APP_S_1", L"APP_U_1"}},
        {0x400, {}},
        {0x800, {}},
    };
    for (const Case& c : cases) {
        dui::CStdPtrArray array;
        settings.EnumItems(c.kinds, &array, nullptr);
        std::vector<std::wstring> ids;
        // The cast is right only if EnumItems stored the pointers as Iinfo*. The array points at
        // items inside the settings maps, so it must not outlive them.
        for (int i = 0; i < array.GetSize(); ++i) ids.push_back(static_cast<Iinfo*>(array.GetAt(i))->id);
        EXPECT_EQ(c.ids, ids) << std::hex << c.kinds;
    }
    dui::CStdPtrArray filtered;
    // The filter keeps the items for which it returns true, here the two user channels out of five
    // items.
    settings.EnumItems(0x100, &filtered, [](Iinfo* item) { return item->id.rfind(L"WS_U_", 0) == 0; });
    EXPECT_EQ(2, filtered.GetSize());
    settings.EnumItems(0x100, nullptr, nullptr);  // no array: nothing to fill
}

TEST_F(SettingsItems, SearchItemsRanksByPositionThenField) {
    // The fixture's channels are removed so that only the six below can match. E has the flag "0":
    // it is left out of the first search and is the only result when switched-off items are asked
    // for.
    settings.webShortDefault.clear();
    settings.webShortUser.clear();
    settings.pluginChannels.clear();
    for (const channel_info& c : {Channel(L"A", L"xab", L"n1"), Channel(L"B", L"ab", L"n2"), Channel(L"C", L"q", L"ab name"),
                                  Channel(L"D", L"q", L"z", L"1", L"has ab"), Channel(L"E", L"ab", L"off", L"0"),
                                  Channel(L"F", L"zzab", L"ab too")})
        settings.webShortDefault.emplace(c.id, c);
    std::vector<Iinfo*> found;
    // F also has "ab" at the start of its name, but its prompt matched at position 2 already, so
    // it is listed once, ahead of C, which matches by name only.
    settings.SearchItems(L"ab", ITEM_KIND_WEB, found, true);
    std::vector<std::wstring> ids;
    for (Iinfo* item : found) ids.push_back(item->id);
    // Prompt matches by position (B at 0, A at 1, F at 2), then names, then
    // abstracts; an item is listed once.
    EXPECT_EQ((std::vector<std::wstring>{L"B", L"A", L"F", L"C", L"D"}), ids);

    found.clear();
    settings.SearchItems(L"ab", ITEM_KIND_WEB, found, false);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(L"E", found[0]->id);

    // An empty text matches everything at position 0: later ids come first.
    found.clear();
    // E is missing from this result too, because an empty text still respects the flag.
    settings.SearchItems(L"", ITEM_KIND_WEB, found, true);
    ids.clear();
    for (Iinfo* item : found) ids.push_back(item->id);
    EXPECT_EQ((std::vector<std::wstring>{L"F", L"D", L"C", L"B", L"A"}), ids);

    found.clear();
    settings.SearchItems(L"ab", ITEM_KIND_INDEX_DIR, found, true);
    EXPECT_TRUE(found.empty());
}

TEST_F(SettingsItems, CurrentChannelDownloadsAndApiChecks) {
    settings.SetCurrentWebShort(L"WS_S_1");
    EXPECT_EQ(L"WS_S_1", settings.webShortCurrent);
    EXPECT_EQ(DIRTY_SCALARS, settings.dirty);
    settings.dirty = 0;
    // Setting the channel that is already current changes nothing, so it must not mark the scalars
    // as changed.
    settings.SetCurrentWebShort(L"WS_S_1");
    EXPECT_EQ(0, settings.dirty);
    // A null id clears the current channel: it is stored as empty text and counts as a change.
    settings.SetCurrentWebShort(nullptr);
    EXPECT_EQ(L"", settings.webShortCurrent);
    EXPECT_EQ(DIRTY_SCALARS, settings.dirty);

    settings.AddDownload(L"APP_S_1", L"APP_S_1", L"http://get/term");
    ASSERT_NE(nullptr, settings.GetDownloadUrl(L"APP_S_1"));
    EXPECT_EQ(L"http://get/term", *settings.GetDownloadUrl(L"APP_S_1"));
    // A second call with the same id replaces the address. This differs from loading a list, where
    // the first of two equal ids is kept.
    settings.AddDownload(L"APP_S_1", L"APP_S_1", L"http://get/term2");
    EXPECT_EQ(L"http://get/term2", *settings.GetDownloadUrl(L"APP_S_1"));
    EXPECT_EQ(DIRTY_DOWNLOADS, settings.dirty & DIRTY_DOWNLOADS);

    ChannelMap sites;
    channel_info s = Channel(L"SS_U_1", L"my", L"mine");
    s.api = L"http://my.example/";
    sites.emplace(s.id, s);
    EXPECT_TRUE(ChannelMapHasApi(sites, L"http://my.example/"));
    // The whole text is compared, so the same address without its final slash is not a match.
    EXPECT_FALSE(ChannelMapHasApi(sites, L"http://my.example"));
    EXPECT_FALSE(ChannelMapHasApi(ChannelMap(), L""));
}

TEST(SettingsUserPath, UserNamesThatCannotBeFolderNamesAreRefused) {
    FakeSettingsHost host;
    // The name is used twice, for a folder and for the file in it. The call also creates that
    // folder, which the host's constructor did not make.
    const std::wstring path = GetUserSettingPath(&host, L"张三");
    EXPECT_EQ(L"c:\\home\\appdata\\tarnel\\user\\张三\\张三.zq", path);
    EXPECT_TRUE(kelo_test::FileExists(FakeSettingsHost::Linux(L"c:\\home\\appdata\\tarnel\\user\\张三")));
    EXPECT_EQ(L"", GetUserSettingPath(&host, nullptr));
    // Refused are the empty name, separators, the drive colon, control characters including 0x7f,
    // and two dots in a row wherever they stand. Single dots are fine, so "a.b" passes and "a..b"
    // does not.
    for (const wchar_t* bad : {L"", L"..", L"a\\b", L"a/b", L"c:x", L"a..b", L"tab\there", L"nl\n", L"\x7f"}) {
        EXPECT_EQ(L"", GetUserSettingPath(&host, bad)) << WideToUtf8(bad);
        EXPECT_FALSE(IsSafeUserName(bad));
    }
    for (const wchar_t* good : {L"alice", L"bob.smith", L"user name", L"a.b"}) EXPECT_TRUE(IsSafeUserName(good));
}

// The user's file is the account's name and ".zq": an account is taken exactly
// when that file can be saved, at the longest name the file system allows.
TEST(SettingsUserPath, AnAccountFitsWhenItsSettingsFileCanBeSaved) {
    FakeSettingsHost host;
    // The limit counts the bytes of the file name and not its characters. 252 letters and ".zq"
    // make 255 and fit, while 253 make 256. The character used here takes three bytes, so 84 of
    // them give 252 + 3 = 255 and 85 give 258.
    const struct {
        std::wstring name;
        bool fits;
    } cases[] = {
        {std::wstring(252, L'a'), true},    // 255 bytes with ".zq"
        {std::wstring(253, L'a'), false},
        {std::wstring(84, L'\x8d26'), true},  // 3 bytes each in the file name: 252 + 3
        {std::wstring(85, L'\x8d26'), false},
        {L"a@b.cn", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(UserSettingsFileFits(&host, c.name), c.fits);
        // The prediction is compared with a real save under the same name, so the two cannot drift
        // apart unnoticed.
        CSettings store(host.ProgramDefaults(), &host);
        store.file.Set(L"A", L"1");
        store.dirty = DIRTY_SCALARS;
        EXPECT_EQ(store.SaveUser(c.name), c.fits);
    }
}

}  // namespace
