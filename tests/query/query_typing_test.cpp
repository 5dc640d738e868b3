// Typing into the box, driven through the query handler: the mode icon, the
// calculator row and the lookups chosen for each change of the text.
#include <gtest/gtest.h>

#include "core/local_db.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "query/input_kinds.h"
#include "query/query_handler.h"
#include "query_fixture.h"
#include "query_test_env.h"

namespace {

// One recorded UM_SET_MODE_ICON. The box reads a handed-over text only for modes 1 and 2, so
// channelId stays empty for the others, such as 3 and 5.
struct Icon {
    win::WPARAM mode;
    std::wstring channelId;  // the handed-over channel id, empty for none
};

// The recording grows until Clear is called, so the result covers each text typed since then,
// oldest first. A test that types twice in one environment has to clear in between to count the
// icons of the second text alone.
std::vector<Icon> Icons(QueryTestEnv& env) {
    std::vector<Icon> icons;
    for (const RecordedMessage& m : env.box().Messages(UM_SET_MODE_ICON)) icons.push_back({m.wParam, m.text});
    return icons;
}

// Calls the handler directly; the tests read the box's recording as soon as this returns, without
// pumping messages. Rows the handler puts in the list are lost with the local one unless the
// caller passes its own.
void Type(QueryTestEnv& env, const wchar_t* text, ResultList* rows = nullptr) {
    ResultList own;
    env.app().queryHandler->OnInputChanged(text, 7, 0, rows ? rows : &own);
}

struct TypingCase {
    const wchar_t* text;
    win::WPARAM iconMode;
    const wchar_t* channelId;
    bool hidesList;  // the change asks the box to hide its list
};

TEST(QueryTypingTest, ChoosesChannelAndIconPerChange) {
    const TypingCase cases[] = {
        {L"bd foo", 1, L"WS_D_1", false},
        {L"BD foo", 1, L"WS_D_1", false},    // the keyword is matched lower-cased
        {L"gg foo", 2, L"WS_D_1", false},    // a switched-off keyword: the current channel
        {L"bd ", 1, L"WS_D_1", true},        // an empty query hides the list
        {L"gbk 中文", 1, L"PL_1", false},
        {L"foo", 2, L"WS_D_1", false},
        {L"", 2, L"WS_D_1", false},          // an empty text sends only the icon
        {L"sw    ", 1, L"WS_D_4", true},     // a query of blanks finds no programs
        {L"1+", 2, L"WS_D_1", false},        // no expression: suggestions instead
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
        // A new environment for each text, so the message counts start at zero and no earlier text
        // can influence the channel.
        QueryTestEnv env;
        Type(env, c.text);
        std::vector<Icon> icons = Icons(env);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].mode, c.iconMode);
        EXPECT_EQ(icons[0].channelId, c.channelId);
        std::vector<RecordedMessage> results = env.box().Messages(UM_SEARCH_RESULTS);
        // Hiding is a single UM_SEARCH_RESULTS with both parameters zero, so it hands over no
        // rows: "bd " must send one, "bd foo" none.
        EXPECT_EQ(results.size(), c.hidesList ? 1u : 0u);
        for (const RecordedMessage& m : results) {
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, 0);
        }
        EXPECT_TRUE(env.box().Messages(UM_RESULT_TEXT).empty());
    }
}

TEST(QueryTypingTest, AddressesShowTheWebIconUnlessTheChannelIsAlexa) {
    QueryTestEnv env;
    Type(env, L"example.com");
    std::vector<Icon> icons = Icons(env);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].mode, 3u);

    QueryTestEnv alexa;
    // With this channel current, an address sends no icon message at all, rather than one with
    // another mode.
    alexa.app().currentWebChannelId = L"WS_D_10";
    Type(alexa, L"example.com");
    EXPECT_TRUE(Icons(alexa).empty());

    QueryTestEnv none;
    // Removes what a channel could be taken from: the current and the stored id both name an
    // unknown channel, and WS_D_1, which plain text gets in the table above, is erased. The prompt
    // indexes are rebuilt last so that they match the edited defaults.
    none.app().currentWebChannelId = L"WS_MISSING";
    none.app().settings->webShortCurrent = L"WS_MISSING";
    none.app().settings->webShortDefault.erase(L"WS_D_1");
    RebuildPromptIndexes(*none.app().settings);
    Type(none, L"example.com");
    EXPECT_TRUE(Icons(none).empty());
    // Drops what the address sent, so the counts below belong to "foo" alone.
    none.box().Clear();
    Type(none, L"foo");
    icons = Icons(none);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].mode, 0u);
    // a suggestion request without a channel hides the list
    EXPECT_EQ(none.box().Messages(UM_SEARCH_RESULTS).size(), 1u);
}

struct CalcCase {
    const wchar_t* text;
    const wchar_t* row;
};

// One environment serves all the cases because the "calc" counter is meant to add up: it must read
// 1 after "1+2" and 5 after the last text. The division by zero counts as a use too, although its
// row is an error text.
TEST(QueryTypingTest, ArithmeticIsAnsweredAtOnceAndCounted) {
    const CalcCase cases[] = {
        {L"1+2", L"3.0"}, {L"1/3", L"0.333333"}, {L"0.25*1", L"0.25"}, {L"1/0", L"计算式错误"}, {L"1+2*3=", L"7.0"},
    };
    QueryTestEnv env;
    int uses = 0;
    for (const CalcCase& c : cases) {
        // Without this the second case would find two icons and two calculator rows.
        env.box().Clear();
        Type(env, c.text);
        ++uses;
        std::vector<Icon> icons = Icons(env);
        ASSERT_EQ(icons.size(), 1u) << c.text;
        EXPECT_EQ(icons[0].mode, 5u);
        std::vector<RecordedMessage> results = env.box().Messages(UM_RESULT_TEXT);
        ASSERT_EQ(results.size(), 1u) << c.text;
        EXPECT_EQ(results[0].lParam, CALC_RESULT_STAMP);
        ASSERT_TRUE(results[0].hadRows);
        EXPECT_EQ(results[0].rows, std::vector<std::wstring>{c.row});
        EXPECT_TRUE(env.box().Messages(UM_SEARCH_RESULTS).empty());
        EXPECT_EQ(env.app().featureCounters[L"calc"], uses);
    }
}

TEST(QueryTypingTest, WebsiteChannelListsMatchingFavourites) {
    QueryTestEnv env;
    FavoriteRecord favourite;
    favourite.browser = L"test";
    favourite.title = L"Example Docs";
    favourite.url = L"http://docs.example/";
    FavoriteRecord other = favourite;
    other.title = L"Unrelated";
    other.url = L"http://other.example/";
    ASSERT_TRUE(env.app().GetLocalDb()->InsertFavorites({favourite, other}));
    ResultList rows;
    Type(env, L"fav docs", &rows);
    // "docs" occurs in the first record's title and address and in neither of the second's, so one
    // row is left. It arrives through the list passed to Type, not through a message.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, L"Example Docs");
    EXPECT_EQ(rows[0].value, L"http://docs.example/");
    EXPECT_EQ(rows[0].icon, 0u);
}

// The lookup ignores whether a channel is switched on: "GG Foo" gives WS_D_2 here, while typing
// "gg foo" above ends at WS_D_1. An unknown keyword and an arithmetic text both give null, and the
// kind pointer may be null.
TEST(QueryTypingTest, ParseQueryFindsTheKeywordChannel) {
    QueryTestEnv env;
    int kind = 0;
    channel_info* channel = env.app().queryHandler->ParseQuery(L"GG Foo", &kind);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->id, L"WS_D_2");  // switched off, still found
    EXPECT_EQ(kind, INPUT_KIND_KEYWORD_QUERY);
    EXPECT_EQ(env.app().queryHandler->ParseQuery(L"zz foo", &kind), nullptr);
    EXPECT_EQ(env.app().queryHandler->ParseQuery(L"1+2", nullptr), nullptr);
}

}  // namespace
