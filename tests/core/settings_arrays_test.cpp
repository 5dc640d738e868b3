/*
 * Tests how lists of channels, applications, index folders and downloads pass between the JSON
 * text of one settings key and the maps that CSettings works on. Loading runs on good and damaged
 * JSON with the log sent to a file, so a case can also tell whether an error was reported. Saving
 * is compared with the expected text, because field order and layout are part of the result, and
 * one test takes a list through a file on disk and back.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/key_value_file.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/win32/paths.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::FakeSettingsHost;

// A file object holding one list value, as a loaded settings file would.
CKeyValueFile FileWith(const std::wstring& key, const std::string& utf8Json) {
    CKeyValueFile file;
    file.Set(key, Utf8ToWide(utf8Json));
    return file;
}

struct LoadCase {
    const char* name;
    const char* json;     // null: key absent
    int seqBefore;        // the counter before the load
    int seqAfter;         // the counter after it
    const char* ids;      // the ids of the list after the load, joined with ","
    bool logged;          // an ERROR line is written
};

// Ids come out in the map's own order, not the order of the JSON. The separator depends on a flag
// and not on whether out is empty, so an empty first id still shows: "" and "B" give ",B".
std::string Ids(const ChannelMap& list) {
    std::string out;
    bool first = true;
    for (const auto& entry : list) {
        out += (first ? "" : ",") + WideToUtf8(entry.first);
        first = false;
    }
    return out;
}

TEST(SettingArrays, LoadingAChannelList) {
    // The counter takes "seq" only when the whole value parses and "items" is a list, null or
    // absent: an object under "items" leaves 5 in place although "seq" says 3. A missing "seq"
    // gives 0, but one of the wrong type keeps the old counter, logs an error and still loads the
    // items. A bad item costs only itself, so "F" loads after four items that are dropped.
    const LoadCase cases[] = {
        {"absent key", nullptr, 5, 5, "", true},
        {"empty value", "", 5, 5, "", true},
        {"not json", "{\"seq\": 3, \"items\": [", 5, 5, "", true},
        {"root not an object", "[1, 2]", 5, 5, "", true},
        {"items not a list", R"({"seq": 3, "items": {"id": "A"}})", 5, 5, "", true},
        {"items null", R"({"seq": 3, "items": null})", 5, 3, "", false},
        {"items absent", R"({"seq": 3})", 5, 3, "", false},
        {"items empty", R"({"seq": 3, "items": []})", 5, 3, "", false},
        {"seq absent", R"({"items": [{"id": "A"}]})", 5, 0, "A", false},
        {"seq not a number", R"({"seq": "7", "items": [{"id": "A"}]})", 5, 5, "A", true},
        {"duplicate ids keep the first", R"({"seq": 1, "items": [{"id": "A", "name": "first"}, {"id": "A", "name": "second"}]})", 0, 1, "A", false},
        {"items without id share the empty id",
         R"({"seq": 1, "items": [{"name": "x"}, {"name": "y"}, {"id": "B"}]})", 0, 1, ",B", false},
        {"nulls and empty items are skipped", R"({"seq": 2, "items": [null, {}, [], {"id": "C"}]})", 0, 2, "C", false},
        {"wrongly typed items are skipped, the rest loads",
         R"({"seq": 2, "items": ["text", 7, {"id": "D", "name": ["x"]}, {"id": "E", "flag": {"a": 1}}, {"id": "F"}]})", 0, 2,
         "F", true},
        {"a field that is not valid text keeps its item", R"({"seq": 1, "items": [{"id": "G", "name": "a\udc00b"}]})", 0, 1,
         "G", true},
    };
    FakeSettingsHost host;
    const std::wstring logPath = host.BuildPath(L"%appdata%\\Tarnel\\arrays.log");
    for (const LoadCase& c : cases) {
        // A null json gives a file without the key, which is a different input from a key whose
        // value is empty. Both must leave the counter and the list alone.
        CKeyValueFile file = c.json ? FileWith(L"WEB_SHORT_USER", c.json) : CKeyValueFile();
        // The cases share one log path, so the file is emptied first. Otherwise an error from an
        // earlier case would count for this one.
        kelo_test::WriteFileBytes(FakeSettingsHost::Linux(logPath), "");
        SetLogPath(logPath);
        CSettings settings;
        int counter = c.seqBefore;
        settings.LoadChannelArray(counter, L"WEB_SHORT_USER", file, ITEM_KIND_WEB_USER, settings.webShortUser);
        // The log is closed before it is read below, and the empty path ends the redirection
        // before the next case starts.
        CloseLogFile();
        SetLogPath(L"");
        EXPECT_EQ(c.seqAfter, counter) << c.name;
        EXPECT_EQ(c.ids, Ids(settings.webShortUser)) << c.name;
        const std::string log = kelo_test::ReadFileBytes(FakeSettingsHost::Linux(logPath));
        EXPECT_EQ(c.logged, log.find("[ERROR]") != std::string::npos) << c.name << ": " << log;
        for (const auto& entry : settings.webShortUser) {
            EXPECT_EQ(ITEM_KIND_WEB_USER, entry.second.kind);
            if (entry.first == L"G") {
                EXPECT_EQ(L"a\xFFFD" L"b", entry.second.name);
            }
        }
    }
}

TEST(SettingArrays, ErrorLinesNameTheFileAndTheParser) {
    FakeSettingsHost host;
    const std::wstring logPath = host.BuildPath(L"%appdata%\\Tarnel\\arrays.log");
    const std::wstring path = host.UserDefaults();
    // The two loads below fail in different ways: APP_SETTING_DEFAULT is not in the file at all,
    // and the INDEX_DIRS value breaks off in the middle of its JSON.
    kelo_test::WriteSettingsFile(path, "AUTO_START=true\nINDEX_DIRS={\"seq\": \n");
    CKeyValueFile file(path, true);
    SetLogPath(logPath);
    CSettings settings;
    int counter = 0;
    settings.LoadAppArray(counter, L"APP_SETTING_DEFAULT", file, ITEM_KIND_APP_DEFAULT, settings.appDefault);
    settings.LoadIndexDirArray(counter, file, settings.indexDirs);
    CloseLogFile();
    SetLogPath(L"");
    const std::wstring log = NarrowToWide(kelo_test::ReadFileBytes(FakeSettingsHost::Linux(logPath)));
    // The file as the user knows it, as every other line of the log names one.
    EXPECT_NE(std::wstring::npos,
              log.find(L"Loading path [" + win::ShownPath(path) + L"] of setting is failed and null returned."))
        << log;
    // The raw path handed to CKeyValueFile must not reach the log, only the form that
    // win::ShownPath gives.
    EXPECT_EQ(std::wstring::npos, log.find(path)) << log;
    EXPECT_NE(std::wstring::npos, log.find(L"Parse json error for "));
}

TEST(SettingArrays, NumbersAndBooleansReadAsTextAndAreWrittenAsText) {
    CKeyValueFile file = FileWith(L"APP_SETTING_USER", R"({"seq": 4, "items": [{"id": "APP_U_1", "flag": 1, "version": 2.5, "args": true}]})");
    CSettings settings;
    int counter = 0;
    settings.LoadAppArray(counter, L"APP_SETTING_USER", file, ITEM_KIND_APP_USER, settings.appUser);
    const app_info& app = settings.appUser.at(L"APP_U_1");
    EXPECT_EQ(L"1", app.flag);
    EXPECT_EQ(L"2.5", app.version);
    EXPECT_EQ(L"true", app.args);
    CKeyValueFile out;
    CSettings::SaveAppArray(settings.appUser, counter, L"APP_SETTING_USER", out);
    const std::wstring text = out.Get(L"APP_SETTING_USER");
    // The number 1 was read into a text field, so it is written back in quotes, while the counter
    // stays a JSON number.
    EXPECT_NE(std::wstring::npos, text.find(L"\"flag\" : \"1\""));
    EXPECT_NE(std::wstring::npos, text.find(L"\"seq\" : 4"));
}

TEST(SettingArrays, SavedListsAreStyledSortedAndComplete) {
    ChannelMap list;
    // The ids are inserted out of order on purpose. They sort as text and not by number, so
    // WS_U_10 comes before WS_U_2.
    for (const wchar_t* id : {L"WS_U_2", L"WS_U_10", L"WS_U_1"}) {
        channel_info c;
        c.id = id;
        c.name = L"名字";
        list.emplace(id, c);
    }
    CKeyValueFile out;
    CSettings::SaveChannelArray(list, 10, L"WEB_SHORT_USER", out);
    const std::string text = WideToUtf8(out.Get(L"WEB_SHORT_USER"));
    // Items by id, every field present in name order, "items" before "seq".
    const size_t one = text.find("\"WS_U_1\""), ten = text.find("\"WS_U_10\""), two = text.find("\"WS_U_2\"");
    EXPECT_LT(one, ten);
    EXPECT_LT(ten, two);
    EXPECT_LT(text.find("\"items\""), text.find("\"seq\""));
    EXPECT_NE(std::string::npos, text.find(
        "      {\n"
        "         \"abstract\" : \"\",\n"
        "         \"api\" : \"\",\n"
        "         \"args\" : \"\",\n"
        "         \"class\" : \"\",\n"
        "         \"color\" : \"\",\n"
        "         \"flag\" : \"\",\n"
        "         \"id\" : \"WS_U_1\",\n"
        "         \"img\" : \"\",\n"
        "         \"name\" : \"名字\",\n"
        "         \"prompt\" : \"\",\n"
        "         \"stype\" : \"\",\n"
        "         \"tags\" : \"\"\n"
        "      },\n"));

    CKeyValueFile empty;
    CSettings::SaveIndexDirArray(IndexDirMap(), empty, 3);
    CSettings::SaveDownloadArray(0, empty, DownloadMap());
    // An empty map is written as null and not as []. The loader takes null as an empty list
    // without logging an error, so the two sides agree.
    EXPECT_EQ(L"{\n   \"items\" : null,\n   \"seq\" : 3\n}\n", empty.Get(L"INDEX_DIRS"));
    EXPECT_EQ(L"{\n   \"items\" : null,\n   \"seq\" : 0\n}\n", empty.Get(L"DEFAULT_DOWNLOAD_URL"));
}

TEST(SettingArrays, MultiLineValuesReadBackThroughTheFile) {
    FakeSettingsHost host;
    ChannelMap list;
    channel_info c;
    c.id = L"SS_U_1";
    // The value holds "=" and "&" itself, and the saved JSON runs over several lines, so reading
    // it back needs more than splitting single lines at "=".
    c.api = L"http://example.com/?a=1&b=%1";
    c.prompt = L"ex";
    list.emplace(c.id, c);
    CKeyValueFile out;
    out.Set(L"AUTO_START", L"true");
    CSettings::SaveChannelArray(list, 1, L"WEB_SITE_SHORT_USER", out);
    ASSERT_TRUE(out.Save(host.UserDefaults()));

    // Constructing the store with a path loads it, and that load also fills the prompt index
    // checked below.
    CSettings settings(host.UserDefaults(), &host);
    ASSERT_EQ(1u, settings.siteShortUser.size());
    EXPECT_EQ(c.api, settings.siteShortUser.at(L"SS_U_1").api);
    EXPECT_EQ(1, settings.siteShortUserSeq);
    EXPECT_EQ(L"SS_U_1", settings.siteShortPromptIndex.at(L"ex"));
    EXPECT_TRUE(settings.GetBool(L"AUTO_START"));
}

TEST(SettingArrays, PromptIndexesKeepTheFirstOwnerAndSkipEmptyPrompts) {
    ChannelMap builtIn, user;
    channel_info a;
    a.id = L"WS_S_1";
    a.prompt = L"bd";
    builtIn.emplace(a.id, a);
    channel_info b;
    b.id = L"WS_U_1";
    b.prompt = L"bd";
    user.emplace(b.id, b);
    channel_info d;
    d.id = L"WS_U_2";
    user.emplace(d.id, d);
    PromptIndex index;
    // The order of the two calls decides who owns "bd": the second call finds it taken by WS_S_1
    // and leaves it. WS_U_2 has no prompt and adds nothing, so the index ends with one entry.
    CSettings::BuildChannelPromptIndex(builtIn, index);
    CSettings::BuildChannelPromptIndex(user, index);
    ASSERT_EQ(1u, index.size());
    EXPECT_EQ(L"WS_S_1", index.at(L"bd"));
}

}  // namespace
