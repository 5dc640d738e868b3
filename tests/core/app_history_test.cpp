// Recent inputs matched against typed text, the identity texts and the invitation file.
#include "core/app.h"

#include <gtest/gtest.h>

#include <list>

#include "core/app_history.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/text_file.h"
#include "platform/toolkit/markup_text.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "tests/core/app_fixture.h"

namespace {

using kelo_test::AppEnvironment;

// A row as the suggestion answers build them.
struct Row {
    // The arguments follow the four parts of a history key, which are separated by \x15: text,
    // value, note and icon number.
    Row(const std::wstring& t, const std::wstring& v, const std::wstring& n, std::uint32_t i)
        : text(t), value(v), note(n), icon(i) {}
    std::wstring text, value, note;
    std::uint32_t icon;
    // Rows a test builds start with firstFlag 0; a row made from history is expected to carry 1,
    // which tells the two apart.
    int firstFlag = 0;
    int secondFlag = 1;
};

class AppHistoryTest : public ::testing::Test {
protected:
    void PushNewestLast(CApp& app, std::initializer_list<const wchar_t*> keys) {
        for (const wchar_t* key : keys) app.recentInputs.Push(key);
    }
    // Made before the test body and destroyed after it, so a CApp local to a test ends while its
    // folders and links are still in place.
    AppEnvironment env;
};

TEST_F(AppHistoryTest, TheSmallestPositionWinsAndTheNewerKeyWinsATie) {
    CApp app;
    PushNewestLast(app, {L"cab", L"ab", L"xab"});  // newest first: xab, ab, cab
    // "ab" is found at 0 in "ab" and at 1 in both "xab" and "cab"; the newer "xab" takes the
    // second place and "cab" is left out.
    EXPECT_EQ(app.MatchHistoryKeys(L"ab"), (std::vector<std::wstring>{L"ab", L"xab"}));
    EXPECT_EQ(app.MatchHistoryKeys(L"b"), (std::vector<std::wstring>{L"ab", L"xab"}));
    EXPECT_EQ(app.MatchHistoryKeys(L"c"), std::vector<std::wstring>{L"cab"});
    EXPECT_TRUE(app.MatchHistoryKeys(L"AB").empty());  // exact case
    PushNewestLast(app, {L"abz"});                      // a new first place moves the old one down
    // "abz" and "ab" both match at 0, so the newer comes first, and "xab" with its match at 1
    // drops out.
    EXPECT_EQ(app.MatchHistoryKeys(L"ab"), (std::vector<std::wstring>{L"abz", L"ab"}));
}

TEST_F(AppHistoryTest, HistoryRowsGoFirstAndOneRepeatedRowGoes) {
    CApp app;
    // The literals are split before the digit because a hex escape takes in all hex digits that
    // follow: "\x150" would be one character, not a separator and a 0.
    PushNewestLast(app, {L"weather\x15v\x15n\x15" L"0", L"whale\x15v2\x15n2\x15" L"7"});
    std::list<Row> rows;
    rows.emplace_back(L"weather", L"", L"", 0);
    rows.emplace_back(L"whale", L"", L"", 0);
    rows.emplace_back(L"wheel", L"", L"", 0);
    app.MatchHistory(L"wh", rows);
    std::vector<std::wstring> texts;
    for (const Row& row : rows) texts.push_back(row.text);
    // whale matches at 0, weather not at all; the one row repeating "whale" is gone.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"whale", L"weather", L"wheel"}));
    EXPECT_EQ(rows.front().firstFlag, 1);
    EXPECT_EQ(rows.front().secondFlag, 1);
    // The icon is the number in the key's last part.
    EXPECT_EQ(rows.front().icon, 7u);
    std::list<Row> none;
    app.MatchHistory(L"zzz", none);
    EXPECT_TRUE(none.empty());
}

// What was run is remembered as plain text: a picked suggestion that looked like
// markup, or braces the user typed, come back drawn as they were, not obeyed.
TEST_F(AppHistoryTest, HistoryRowsShowTheirTextAsItWasNotAsMarkup) {
    const std::vector<std::wstring> runs = {L"{c #FF0000}red{/c} pick", L"a{b}c {{ {n}", L"plain"};
    for (const std::wstring& text : runs) {
        SCOPED_TRACE(WideToUtf8(text));
        CApp fresh;
        // Value and note are empty and the icon is 0, so the text is the only part under test.
        const std::wstring key = text + L"\x15\x15\x15" L"0";
        PushNewestLast(fresh, {key.c_str()});
        std::list<Row> rows;
        fresh.MatchHistory(text, rows);
        ASSERT_EQ(rows.size(), 1u);
        // The row's text may hold escapes, so it is compared after parsing, the way it would be
        // drawn.
        const dui::MarkupText drawn = dui::ParseMarkup(rows.front().text);
        EXPECT_EQ(drawn.plain, text);
        EXPECT_TRUE(drawn.spans.empty());
    }
}

TEST_F(AppHistoryTest, TheInvitationFileIsReadOnceAndDeleted) {
    CApp app;
    const std::string file = env.TarnelFolder() + "/pxy.zq";
    auto write = [&](const std::string& text) {
        CTextFile out(win::ToWindowsPath(file).c_str(), CTextFile::kWriteMode, true);
        std::string bytes = text;
        out.AppendBytes(bytes);
        // The file has to be closed before ReadProxyFile reads and deletes it.
        out.Close();
    };
    EXPECT_EQ(app.ReadProxyFile(), L"");  // no file
    write("The code is:ABC123");
    EXPECT_EQ(app.ReadProxyFile(), L"ABC123");
    EXPECT_FALSE(kelo_test::FileExists(file));
    EXPECT_EQ(app.ReadProxyFile(), L"");
    // Nothing after the colon gives the same empty result as no file at all; the check that the
    // file is gone shows it was still consumed.
    write("The code is:");
    EXPECT_EQ(app.ReadProxyFile(), L"");
    EXPECT_FALSE(kelo_test::FileExists(file));
}

TEST_F(AppHistoryTest, TheCommCodeIsTheDigestOfMachineAndProxyCodeComputedOnce) {
    CApp app;
    app.SetProxyCode(L"P42");
    EXPECT_EQ(app.GetProxyCode(), L"P42");
    EXPECT_EQ(app.GetCommCode(), std::wstring(L"") + [] {
        // The digest covers the environment's machine id followed directly by the proxy code. Hex
        // digits are ASCII, so widening them one by one is exact.
        const std::string hex = Md5Hex(std::string("machine-1P42"));
        return std::wstring(hex.begin(), hex.end());
    }());
    const std::wstring first = app.GetCommCode();
    app.SetProxyCode(L"OTHER");
    // The first call fixes the code, so a proxy code set afterwards does not change it.
    EXPECT_EQ(app.GetCommCode(), first);
}

TEST_F(AppHistoryTest, ThePublicAddressIsLookedUpAgainOnlyWhenOlderThanFiveMinutes) {
    win::ScopedManualClock clock;
    int answers = 0;
    // The handler runs inside the send, so the address is set by the time GetPublicAddress goes
    // on. Only the first lookup is answered; the counter is declared before the CApp so that it
    // outlives it.
    env.OnSend([&](CApp* app, const kelo_test::SentRequest& sent) {
        if (sent.className == L"IPRequestComm" && ++answers == 1) app->publicAddress = L"203.0.113.7";
    });
    CApp app;
    EXPECT_EQ(app.GetPublicAddress(), L"203.0.113.7");
    const auto sent = env.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].texts.front(), L"https://ip.example/ic.asp");
    EXPECT_TRUE(sent[0].wait);
    // Exactly 300 seconds old still counts as fresh; the further second below makes it 301 and
    // causes the second request.
    clock->Advance(300 * 1000);
    EXPECT_EQ(app.GetPublicAddress(), L"203.0.113.7");
    EXPECT_EQ(env.Sent().size(), 1u);
    clock->Advance(1000);
    app.GetPublicAddress();
    EXPECT_EQ(env.Sent().size(), 2u);
}

TEST_F(AppHistoryTest, TheProxyCodeStoredInTheUserDatabaseComesBack) {
    {
        // This object is gone before the next is built, so the code can only come back from what
        // was stored.
        CApp app;
        app.SetProxyCode(L"STORED");
    }
    CApp app;
    EXPECT_EQ(app.GetProxyCode(), L"STORED");
}

}  // namespace
