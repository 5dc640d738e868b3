/*
 * Follows a pushed settings update from its option text to the reloaded store. ParseUpdateOptions
 * splits the text, the patch functions change a JSON list in place, and ApplyUpdateParam uses such
 * options on the program defaults file and then queues a reload on the host. The early tests call
 * the splitter and the patches directly; the ApplyUpdate tests run the whole path against a fake
 * host and a fake icon fetcher. There a test has to call RunUiTasks before it can see pushed items
 * in the live store.
 */
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json_text.h"
#include "core/key_value_file.h"
#include "core/settings.h"
#include "core/settings_push.h"
#include "core/string_utils.h"
#include "tests/core/settings_fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::FakeSettingsHost;
using kelo_test::ReadFixture;
using kelo_test::WriteSettingsFile;

// A text that does not parse fails the test without stopping it, and the caller gets null.
Json::Value Json(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(ParseJson(text, value)) << text;
    return value;
}

// ---- the option text ------------------------------------------------------------------

TEST(PushOptions, TokenizerSplitsCommandLineForm) {
    struct Case {
        const wchar_t* text;
        std::vector<std::pair<std::wstring, std::wstring>> options;
    };
    // Quotes let a value hold spaces, and a missing closing quote takes the rest of the text.
    // Words before the first option are dropped, and only one dash is removed, so "--long" is
    // named "-long". The case of a name is kept here; telling -u from -U is left to the code that
    // applies the options.
    const Case cases[] = {
        {L"-i KEY={\"a\":1}", {{L"i", L"KEY={\"a\":1}"}}},
        {L"-I 'KEY={\"data\": {\"name\": \"a b\"}}' -d x", {{L"I", L"KEY={\"data\": {\"name\": \"a b\"}}"}, {L"d", L"x"}}},
        {L"-u \"Kxhttp://a/ b\" -c 5 -a 6", {{L"u", L"Kxhttp://a/ b"}, {L"c", L"5"}, {L"a", L"6"}}},
        {L"junk -m v", {{L"m", L"v"}}},
        {L"--long y", {{L"-long", L"y"}}},
        {L"-i 'unterminated value", {{L"i", L"unterminated value"}}},
        {L"-u", {{L"u", L""}}},
        {L"-u ", {{L"u", L""}}},
        {L"", {}},
        {L"no options here", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::wstring, std::wstring>> got;
        for (const UpdateOption& o : ParseUpdateOptions(c.text)) got.emplace_back(o.name, o.value);
        EXPECT_EQ(c.options, got) << WideToUtf8(c.text);
    }
    std::wstring many;
    // Options past the limit are dropped, and the ones before it are still returned.
    for (int i = 0; i < 150; ++i) many += L"-c x ";
    EXPECT_EQ(kPushMaxOptions, ParseUpdateOptions(many).size());
}

// ---- the patch operations -------------------------------------------------------------

class PushPatches : public ::testing::Test {
protected:
    // The list holds WS_S_1, WS_S_3 and WS_S_2 in that order, and the index checks below rely on
    // it. Tests patch a copy, so this one stays as the reference to compare with.
    Json::Value list = Json(ReadFixture("push_web_default.json"));
};

TEST_F(PushPatches, InsertAppendsAtThePlacesThePathReaches) {
    const Json::Value item = Json(R"({"id": "WS_S_9", "name": "new"})");
    Json::Value a = list;
    // The path names the member to step into, and an empty object as its value ends it there. The
    // list reached gets the item at its end, so three items become four.
    InsertAtPos(a, Json(R"({"items": {}})"), item);
    ASSERT_EQ(4u, a["items"].size());
    EXPECT_EQ("WS_S_9", a["items"][3]["id"].asString());

    // An empty list is stored as null, so the insert has to turn it into an array first. An empty
    // array ends a path as well as an empty object does.
    Json::Value empty = Json(R"({"items": null, "seq": 0})");
    InsertAtPos(empty, Json(R"({"items": []})"), item);
    ASSERT_TRUE(empty["items"].isArray());
    EXPECT_EQ(1u, empty["items"].size());

    // Alternatives are applied one after the other.
    Json::Value b = list;
    // Both alternatives name the same list, so the item is added twice: 3 + 2 = 5.
    InsertAtPos(b, Json(R"([{"items": {}}, {"items": null}])"), item);
    EXPECT_EQ(5u, b["items"].size());

    // A path that leads nowhere, and an object where a list is expected, change nothing.
    for (const char* pos : {R"({"nothing": {}})", R"({})"}) {
        Json::Value c = list;
        InsertAtPos(c, Json(pos), item);
        EXPECT_EQ(list, c) << pos;
    }
}

TEST_F(PushPatches, DeleteLeavesANullWhereTheSelectedItemWas) {
    Json::Value a = list;
    DeleteAtPos(a, Json(R"({"id": "WS_S_3"})"), Json(R"({"items": {}})"));
    // The size stays 3 because the hole keeps the later items at their indexes.
    ASSERT_EQ(3u, a["items"].size());
    EXPECT_TRUE(a["items"][1].isNull());
    EXPECT_EQ("WS_S_1", a["items"][0]["id"].asString());

    // identify selects by its first member in name order ("id" before "name").
    Json::Value b = list;
    DeleteAtPos(b, Json(R"({"name": "nobody", "id": "WS_S_1"})"), Json(R"({"items": {}})"));
    EXPECT_TRUE(b["items"][0].isNull());

    // Values must be equal in type too; an empty identify selects nothing.
    for (const char* identify : {R"({"seq": "3"})", R"({"id": 3})", R"({})"}) {
        // The first two texts differ from possible matches in type: "3" is a string and 3 a
        // number.
        Json::Value c = list;
        DeleteAtPos(c, Json(identify), Json(R"({"items": {}})"));
        EXPECT_EQ(list, c) << identify;
    }
}

TEST_F(PushPatches, ModifyOverwritesOnlyMembersTheItemHas) {
    Json::Value a = list;
    // "unknown" is not a member of the item and must not be added by the push, while the two known
    // members are replaced.
    ModifyAtPos(a, Json(R"({"id": "WS_S_2"})"), Json(R"({"items": {}})"),
                Json(R"({"name": "改名", "prompt": "new", "unknown": "x"})"));
    const Json::Value& item = a["items"][2];
    EXPECT_EQ("改名", item["name"].asString());
    EXPECT_EQ("new", item["prompt"].asString());
    EXPECT_FALSE(item.isMember("unknown"));
    EXPECT_EQ(list["items"][0], a["items"][0]);

    // Data that is not an object changes nothing at the selected item.
    Json::Value b = list;
    ModifyAtPos(b, Json(R"({"id": "WS_S_2"})"), Json(R"({"items": {}})"), Json(R"(["x"])"));
    EXPECT_EQ(list, b);

    // A path ending at a plain value replaces it.
    Json::Value c = list;
    // No selection happens here: "seq" is a number without an id to match, and it is still
    // replaced.
    ModifyAtPos(c, Json(R"({"id": "x"})"), Json(R"({"seq": {}})"), Json("5"));
    EXPECT_EQ(5, c["seq"].asInt());
}

TEST_F(PushPatches, ABudgetBoundsWhatIsCopied) {
    const Json::Value item = Json(R"({"id": "WS_S_9", "name": "new"})");  // three values
    const Json::Value threePlaces = Json(R"([{"items": {}}, {"items": {}}, {"items": {}}])");
    struct Case {
        size_t values;
        bool exhausted;
        unsigned items;  // after the insert
    };
    // A copy of the item costs three values: the object and its two strings. Nine pay for three
    // copies, so 3 + 3 = 6 items. Eight pay for two and leave 2, too few for the third, so the
    // list ends at 5 and the budget is marked exhausted. Copies already made stay, which means a
    // caller must check the flag and drop the result.
    for (const Case& c : {Case{9, false, 6}, Case{8, true, 5}}) {
        PatchBudget budget;
        budget.values = c.values;
        Json::Value a = list;
        InsertAtPos(a, threePlaces, item, &budget);
        EXPECT_EQ(c.exhausted, budget.exhausted) << c.values;
        EXPECT_EQ(c.items, a["items"].size()) << c.values;
    }

    // Each selected item of a modify pays for the data.
    PatchBudget one;
    // The data counts as three values, so the first modify uses up the budget exactly. That alone
    // is not exhaustion; the flag is set when the second modify finds nothing left to pay with.
    one.values = 3;
    Json::Value c = list;
    ModifyAtPos(c, Json(R"({"prompt": "gg"})"), Json(R"({"items": {}})"), Json(R"({"name": "x", "api": "y"})"), &one);
    EXPECT_FALSE(one.exhausted);
    ModifyAtPos(c, Json(R"({"prompt": "bd"})"), Json(R"({"items": {}})"), Json(R"({"name": "x", "api": "y"})"), &one);
    EXPECT_TRUE(one.exhausted);
    EXPECT_EQ("x", c["items"][0]["name"].asString());
    EXPECT_EQ("百度", c["items"][1]["name"].asString());
}

// A null in a list is the hole a delete left, or the empty list itself: a patch
// that reaches it leaves it null, so no nameless item appears and an empty list
// stays a list that later inserts reach.
TEST_F(PushPatches, NullsInAListStayNull) {
    // The second element stands for an item that an earlier delete removed.
    Json::Value holes = Json(R"({"seq": 2, "items": [{"id": "A", "name": "a"}, null]})");
    ModifyAtPos(holes, Json(R"({"id": "A"})"), Json(R"({"items": {}})"), Json(R"({"name": "x"})"));
    EXPECT_EQ("x", holes["items"][0]["name"].asString());
    EXPECT_TRUE(holes["items"][1].isNull());
    // This path goes on past the list into "id" of each element. Looking up a name in a null
    // Json::Value turns it into an object, so the walk has to step over nulls or the hole would
    // become an item.
    InsertAtPos(holes, Json(R"({"items": {"id": {"x": 1}}})"), Json(R"({"id": "B"})"));
    EXPECT_TRUE(holes["items"][1].isNull());

    Json::Value empty = Json(R"({"seq": 0, "items": null})");
    ModifyAtPos(empty, Json(R"({"id": "A"})"), Json(R"({"items": {}})"), Json(R"({"name": "x"})"));
    EXPECT_TRUE(empty["items"].isNull());
    // The list was left null by the modify, and the insert can still make it an array with the
    // item at index 0.
    InsertAtPos(empty, Json(R"({"items": {}})"), Json(R"({"id": "C"})"));
    ASSERT_TRUE(empty["items"].isArray());
    EXPECT_EQ("C", empty["items"][0]["id"].asString());
}

TEST(PushIcons, SafeNamesAndSmallVariants) {
    for (const wchar_t* good : {L"new.png", L"a-b_c.1.jpg", L"noext"}) EXPECT_TRUE(IsSafeIconFileName(good));
    // The name comes from outside and is used for a file in the icon folder, so separators, a
    // drive colon, a leading dot, spaces, query characters and non-ASCII letters are refused.
    for (const wchar_t* bad : {L"", L"..", L".hidden", L"a?b=c", L"a b.png", L"a\\b.png", L"c:x.png", L"中.png"})
        EXPECT_FALSE(IsSafeIconFileName(bad)) << WideToUtf8(bad);
    EXPECT_FALSE(IsSafeIconFileName(std::wstring(101, L'a')));
    EXPECT_EQ(L"new_s.png", SmallIconName(L"new.png"));
    // The mark goes before the first dot, not the last: "a.b.c" gives "a_s.b.c". Without a dot it
    // goes at the end.
    EXPECT_EQ(L"a_s.b.c", SmallIconName(L"a.b.c"));
    EXPECT_EQ(L"noext_s", SmallIconName(L"noext"));
}

// ---- applying an update answer ----------------------------------------------------------

class FakeIconFetcher : public IIconFetcher {
public:
    // Downloads nothing: it records the request and reports success, so tests can check what would
    // have been fetched and where to.
    bool Fetch(const std::wstring& url, const std::wstring& folder, int waitMs) override {
        calls.emplace_back(url, folder);
        lastWait = waitMs;
        return true;
    }
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    int lastWait = 0;
};

class ApplyUpdate : public ::testing::Test {
protected:
    // Both files must exist before Load. Pushes patch the program defaults, while the live store
    // is read from the user's file.
    void SetUp() override {
        WriteSettingsFile(host.ProgramDefaults(), ReadFixture("merge_defaults.txt"));
        WriteSettingsFile(host.UserDefaults(), ReadFixture("merge_user.txt"));
        live.Load(host.UserDefaults(), &host);
        live.SetIconFetcher(&fetcher);
    }

    // The item is pasted in without checks, so tests can also pass text that is not an acceptable
    // item.
    std::wstring Insert(const std::string& item) {
        return L"-i 'WEB_SHORT_DEFAULT={\"data\": " + Utf8ToWide(item) + L", \"pos\": {\"items\": {}}}'";
    }
    // Raw bytes are compared, so even a rewrite with equal settings would show up as a change.
    std::string ProgramDefaultsBytes() { return kelo_test::ReadFileBytes(FakeSettingsHost::Linux(host.ProgramDefaults())); }

    // The store is given pointers to the host and the fetcher. Members are destroyed in reverse
    // order, so keep live last or it would outlive what it points to.
    FakeSettingsHost host;
    FakeIconFetcher fetcher;
    CSettings live;
};

TEST_F(ApplyUpdate, InsertAndDeleteAreAppliedInTurnAndReachTheUserAfterTheReload) {
    const std::wstring options =
        Insert(R"({"id": "WS_S_7", "prompt": "new", "name": "新频道", "api": "http://n/%1", "flag": "1"})") +
        L" -d 'WEB_SHORT_DEFAULT={\"identify\": {\"id\": \"WS_S_1\"}, \"pos\": {\"items\": {}}}'";
    // Both options change the same list, the delete working on the result of the insert, and the
    // version is stored with them.
    live.ApplyUpdateParam(12, options);

    CKeyValueFile defaults(host.ProgramDefaults(), true);
    EXPECT_EQ(L"12", defaults.Get(L"CURSETTINGVER"));
    const std::wstring value = defaults.Get(L"WEB_SHORT_DEFAULT");
    EXPECT_NE(std::wstring::npos, value.find(L"null"));  // the deleted item's place
    EXPECT_NE(std::wstring::npos, value.find(L"新频道"));

    // The live store changes only when the UI thread runs the reload.
    EXPECT_EQ(nullptr, live.FindWebShortById(L"WS_S_7"));
    // Two options lead to one reload, not one each.
    EXPECT_EQ(1, host.RunUiTasks());
    EXPECT_EQ(1, host.reloadNotices);
    ASSERT_NE(nullptr, live.FindWebShortById(L"WS_S_7"));
    EXPECT_EQ(L"新频道", live.FindWebShortById(L"WS_S_7")->name);
    // The null in the defaults' list is not loaded as a channel, and the user's file cannot bring
    // the item back, since built-in lists take their items from the defaults.
    EXPECT_EQ(nullptr, live.FindWebShortById(L"WS_S_1"));
    EXPECT_EQ(L"baidu", live.FindWebShortById(L"WS_S_3")->prompt);  // the user's keyword survives
    // The pushed version is kept, so the same push is not applied again.
    EXPECT_EQ(12, live.GetInt(L"CURSETTINGVER"));
    EXPECT_EQ(L"12", CKeyValueFile(host.UserDefaults(), true).Get(L"CURSETTINGVER"));
}

TEST_F(ApplyUpdate, PushedImagesAreFetchedIntoTheIconFolder) {
    live.ApplyUpdateParam(3, Insert(R"({"id": "WS_S_8", "img": "@img http://cdn.example/icons/new.png", "name": "x"})"));
    const std::wstring folder = L"c:\\home\\appdata\\tarnel\\data\\ico\\";
    // One pushed image means two requests, the picture and its small variant, both built from the
    // name after the last slash.
    ASSERT_EQ(2u, fetcher.calls.size());
    EXPECT_EQ(std::make_pair(std::wstring(L"http://cdn.example/icons/new.png"), folder), fetcher.calls[0]);
    EXPECT_EQ(std::make_pair(std::wstring(L"http://cdn.example/icons/new_s.png"), folder), fetcher.calls[1]);
    EXPECT_EQ(kPushedIconWaitMs, fetcher.lastWait);
    host.RunUiTasks();
    ASSERT_NE(nullptr, live.FindWebShortById(L"WS_S_8"));
    // The stored picture is the local path, not the pushed address.
    EXPECT_EQ(folder + L"new.png", live.FindWebShortById(L"WS_S_8")->img);
}

TEST_F(ApplyUpdate, ImageNamesThatAreNoPlainFileNamesAreRefused) {
    // In turn: a query in the name, a parent folder, an empty name after the slash, and no slash
    // to take a name from.
    for (const char* img : {"@img http://x/a?b=c", "@img http://x/..", "@img http://x/", "@img no-slash"}) {
        fetcher.calls.clear();
        live.ApplyUpdateParam(3, Insert(std::string(R"({"id": "WS_S_9", "img": ")") + img + "\"}"));
        EXPECT_TRUE(fetcher.calls.empty()) << img;
    }
    host.RunUiTasks();
    ASSERT_NE(nullptr, live.FindWebShortById(L"WS_S_9"));
    // Only the download is refused; the item is still inserted with its picture text unchanged.
    // The four rounds insert the same id, and the store shows the first one.
    EXPECT_EQ(L"@img http://x/a?b=c", live.FindWebShortById(L"WS_S_9")->img);
}

TEST_F(ApplyUpdate, MainPageOptionAndOptionsWithoutEffect) {
    // None of these options changes anything, so no reload is queued.
    live.ApplyUpdateParam(1, L"-c 1 -a 2 -x 3 -q");
    EXPECT_TRUE(host.uiTasks.empty());
    const std::string before = ProgramDefaultsBytes();

    live.ApplyUpdateParam(1, L"-u kxhttp://lower/");
    EXPECT_EQ(1, host.RunUiTasks());  // not the edition mark: nothing set, but reloaded
    EXPECT_EQ(L"", host.staticMainPage);

    // The option name works in either case, but the mark at the start of the value does not. Its
    // two characters are cut off before the host gets the address.
    live.ApplyUpdateParam(1, L"-U Kxhttp://pushed.example/");
    EXPECT_EQ(1, host.RunUiTasks());
    EXPECT_EQ(L"http://pushed.example/", host.staticMainPage);
    // The stored value is the file's after the reload.
    EXPECT_EQ(L"http://user-static.example/", live.GetString(L"BOX_STATIC_MAIN_PAGE"));
    // The main page option goes to the host and leaves the defaults file alone.
    EXPECT_EQ(before, ProgramDefaultsBytes());
}

TEST_F(ApplyUpdate, AMissingFileOfTheLoggedOutStoreIsMadeFromTheDefaults) {
    // Nothing unsaved, so the push does not write the file itself first.
    live.dirty = 0;
    ASSERT_EQ(0, std::remove(FakeSettingsHost::Linux(host.UserDefaults()).c_str()));
    // The option sets nothing, but it still queues the reload, and that is what makes the file
    // again.
    live.ApplyUpdateParam(4, L"-u kxhttp://lower/");
    EXPECT_EQ(1, host.RunUiTasks());
    EXPECT_EQ(L"http://defaults.example/", live.GetString(L"BOX_MAIN_PAGE"));
    ASSERT_NE(nullptr, live.FindWebShortById(L"WS_S_3"));
    // Read from disk, to show that the file was written and not just the store filled.
    EXPECT_EQ(L"http://defaults.example/", CKeyValueFile(host.UserDefaults(), true).Get(L"BOX_MAIN_PAGE"));
}

TEST_F(ApplyUpdate, BadOrUnboundedPatchesChangeNothing) {
    const std::string before = ProgramDefaultsBytes();
    std::string deep = "{\"id\": \"WS_S_5\", \"x\": ";
    // Forty arrays inside each other, to go past the allowed depth with a short text.
    for (int i = 0; i < 40; ++i) deep += "[";
    for (int i = 0; i < 40; ++i) deep += "]";
    deep += "}";
    // A small answer whose path names the item list thousands of times.
    std::wstring manyPlaces = L"-i 'WEB_SHORT_DEFAULT={\"data\": {\"id\": \"WS_S_5\", \"name\": \"";
    manyPlaces += std::wstring(2000, L'x') + L"\", \"a\": \"1\", \"b\": \"2\", \"c\": \"3\"}, \"pos\": [";
    // The data holds six values, so 5000 places would mean 30000 copied values and ten million
    // characters of names.
    for (int i = 0; i < 5000; ++i) manyPlaces += i ? L", {\"items\": {}}" : L"{\"items\": {}}";
    manyPlaces += L"]}'";
    // A path that first puts the data in place of a plain value and then walks
    // into that copy, putting the data in place of each of its many values.
    std::wstring intoItsCopy = L"-i 'WEB_SHORT_DEFAULT={\"data\": {\"id\": \"WS_S_5\", \"v\": [";
    // The data holds 9003 values: the object, its id, the array and 9000 zeros. Putting it in
    // place of each zero would make 9000 x 9003, about 81 million values.
    for (int i = 0; i < 9000; ++i) intoItsCopy += i ? L", 0" : L"0";
    intoItsCopy += L"]}, \"pos\": [{\"seq\": {\"x\": 1}}, {\"seq\": {\"v\": {\"x\": 1}}}]}'";
    const std::wstring options[] = {
        manyPlaces,
        intoItsCopy,
        Insert(deep),
        Insert("\"not an object\""),
        L"-i 'WEB_SHORT_DEFAULT={\"data\": '",  // not JSON
        L"-i 'AUTO_START={\"data\": {}, \"pos\": {}}'",  // the setting is no JSON text
        L"-d 'WEB_SHORT_DEFAULT={\"identify\": \"WS_S_1\", \"pos\": {\"items\": {}}}'",
        L"-m 'WEB_SHORT_DEFAULT={\"identify\": {\"id\": \"WS_S_1\"}, \"data\": 5, \"pos\": {\"items\": {}}}'",
        L"-i " + std::wstring(60, L'K') + L"={}",
        L"-i no-equals-sign",
    };
    // A refused option must neither write the file nor queue a reload, so each round starts from
    // the same defaults. The text is cut to 80 characters to keep a failure message readable.
    for (const std::wstring& o : options) {
        live.ApplyUpdateParam(2, o);
        EXPECT_TRUE(host.uiTasks.empty()) << WideToUtf8(o.substr(0, 80));
        EXPECT_TRUE(before == ProgramDefaultsBytes()) << WideToUtf8(o.substr(0, 80));
    }
}

// A lone surrogate escape decodes to bytes that are no UTF-8: such a pushed
// option is refused and the list stays; such a stored field keeps the list too.
TEST_F(ApplyUpdate, TextThatIsNotValidNeverEmptiesAList) {
    const std::string before = ProgramDefaultsBytes();
    // Created before the pushes, so that it catches the lines they log.
    kelo_test::CapturedLog log(host);
    const std::wstring options[] = {
        L"-m 'WEB_SHORT_DEFAULT={\"identify\": {\"id\": \"WS_S_1\"}, \"data\": {\"name\": \"\\uDC00\"}, "
        L"\"pos\": {\"items\": {}}}'",
        Insert(R"({"id": "WS_S_7", "name": "x\udc00y"})"),
    };
    for (const std::wstring& o : options) {
        live.ApplyUpdateParam(2, o);
        EXPECT_TRUE(host.uiTasks.empty()) << WideToUtf8(o);
        EXPECT_TRUE(before == ProgramDefaultsBytes()) << WideToUtf8(o);
    }
    EXPECT_NE(std::wstring::npos, log.Text().find(L"holds text that is not valid; skipped"));

    // The same escape already in the stored list: a good change keeps the list.
    CKeyValueFile defaults(host.ProgramDefaults(), true);
    std::wstring list = defaults.Get(L"WEB_SHORT_DEFAULT");
    const size_t name = list.find(L"\"百度\"");
    ASSERT_NE(std::wstring::npos, name);
    // Four characters are replaced, the two of the name and its quotes, by a quoted escape. The
    // backslash is doubled for C++, so the file gets the escape as plain text and it is decoded
    // when the list is parsed.
    list.replace(name, 4, L"\"\\uDC00\"");
    defaults.Set(L"WEB_SHORT_DEFAULT", list);
    ASSERT_TRUE(defaults.Save(host.ProgramDefaults()));
    // The patch does not touch the damaged item, but the whole list is parsed and written again,
    // so the bad name has to survive that without costing the other items.
    live.ApplyUpdateParam(3, Insert(R"({"id": "WS_S_7", "name": "n"})"));
    EXPECT_EQ(1, host.RunUiTasks());
    ASSERT_NE(nullptr, live.FindWebShortById(L"WS_S_7"));
    ASSERT_NE(nullptr, live.FindWebShortById(L"WS_S_3"));
    EXPECT_EQ(L"\xFFFD", live.FindWebShortById(L"WS_S_3")->name);
    EXPECT_NE(std::wstring::npos, log.Text().find(L"kept with U+FFFD in its place"));
}

// Outside text with a line break would split its line of a settings file, and
// the second half would become a setting of its own.
TEST_F(ApplyUpdate, IdsAndMainPagesWithControlCharactersAreRefused) {
    const std::string before = ProgramDefaultsBytes();
    // In the raw string \n is a JSON escape: the option text has no line break, and the decoded id
    // does. The check therefore has to look at decoded values.
    live.ApplyUpdateParam(2, Insert(R"({"id": "WS_S_7\nWEB_SHORT_USER=", "name": "x"})"));
    // A modify could bring in such an id as well, so its data is held to the same rule.
    live.ApplyUpdateParam(2, L"-m 'WEB_SHORT_DEFAULT={\"identify\": {\"id\": \"WS_S_1\"}, \"data\": {\"id\": \"a\\rb\"}, "
                             L"\"pos\": {\"items\": {}}}'");
    EXPECT_TRUE(host.uiTasks.empty());
    EXPECT_TRUE(before == ProgramDefaultsBytes());
    // Here the line break is in the option text itself, inside the quotes.
    live.ApplyUpdateParam(2, L"-u 'Kxhttp://a/\nWEB_SHORT_USER=x'");
    EXPECT_TRUE(host.uiTasks.empty());
    EXPECT_EQ(L"", host.staticMainPage);
}

TEST_F(ApplyUpdate, LoggedInUsersFileIsMergedAndReloaded) {
    // Set after SetUp, so the store still holds the logged-out user's settings when the push
    // arrives; the reload then goes to alice's own file.
    host.user = L"alice";
    live.ApplyUpdateParam(
        5, L"-m 'WEB_SHORT_DEFAULT={\"identify\": {\"id\": \"WS_S_1\"}, \"data\": {\"name\": \"改\"}, \"pos\": {\"items\": {}}}'");
    const std::wstring userFile = L"c:\\home\\appdata\\tarnel\\user\\alice\\alice.zq";
    EXPECT_EQ(1, host.RunUiTasks());
    EXPECT_EQ(L"改", live.FindWebShortById(L"WS_S_1")->name);
    EXPECT_EQ(L"5", CKeyValueFile(userFile, true).Get(L"CURSETTINGVER"));
    EXPECT_EQ(5, live.GetInt(L"CURSETTINGVER"));
    // A modify does not set the version in the defaults file.
    EXPECT_EQ(L"9", CKeyValueFile(host.ProgramDefaults(), true).Get(L"CURSETTINGVER"));
}

TEST_F(ApplyUpdate, UnsavedChangesOfTheLiveStoreSurviveAPush) {
    // This change and the channel below exist only in memory. The reload fills the store from the
    // file again, so the push has to save them first or they would be lost.
    live.SetInt(L"SHORT_KEY", 65570);
    channel_info mine;
    mine.prompt = L"mine2";
    mine.name = L"unsaved channel";
    live.AddUserItem(mine, ITEM_KIND_WEB);
    live.ApplyUpdateParam(8, Insert(R"({"id": "WS_S_7", "prompt": "new", "name": "n"})"));
    EXPECT_EQ(1, host.RunUiTasks());
    EXPECT_EQ(65570, live.GetInt(L"SHORT_KEY"));
    // Looked up by keyword because the test sets no id for the channel.
    ASSERT_NE(nullptr, live.FindWebShortByPrompt(L"mine2"));
    EXPECT_NE(nullptr, live.FindWebShortById(L"WS_S_7"));
    EXPECT_EQ(8, live.GetInt(L"CURSETTINGVER"));
}

TEST_F(ApplyUpdate, NothingHappensWithoutAReadableDefaultsFile) {
    // An empty file counts as unreadable. Patching it would produce defaults with little more than
    // the pushed item, so it is left empty and no reload is queued.
    kelo_test::WriteFileBytes(FakeSettingsHost::Linux(host.ProgramDefaults()), "");
    live.ApplyUpdateParam(5, Insert(R"({"id": "WS_S_7"})"));
    EXPECT_TRUE(host.uiTasks.empty());
    EXPECT_EQ("", ProgramDefaultsBytes());
}

}  // namespace
