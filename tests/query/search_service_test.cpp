/*
 * Checks the lookups and switches of CSearchService against the settings that FillQuerySettings
 * supplies. The service is bound to the fixture's own CSettings, so a change made through it shows
 * both in later lookups and in the settings object. Kinds are passed as bit values: here 0x100
 * goes with web channels, 0x200 with programs and 0x400 with site shortcuts.
 */
#include "query/search_service.h"

#include <gtest/gtest.h>

#include "query_fixture.h"

namespace {

// Each test gets a newly filled pair, so switching an item in one test does not affect another.
// The service is given the address of settings, which is declared first and therefore destroyed
// last.
class SearchServiceTest : public testing::Test {
protected:
    void SetUp() override {
        FillQuerySettings(settings);
        service.Bind(nullptr, &settings, nullptr);
    }
    CSettings settings;
    CSearchService service;
};

// The second argument replaces a first one that is null or empty, not one that is unknown: an
// empty prompt with "gg" finds WS_D_2, but "nope" with "gg" finds nothing. Lookup by id follows
// the same rule.
TEST_F(SearchServiceTest, FindsChannelsByPromptAndIdWithFallback) {
    ASSERT_NE(service.FindChannelByPrompt(L"bd"), nullptr);
    EXPECT_EQ(service.FindChannelByPrompt(L"bd")->id, L"WS_D_1");
    EXPECT_EQ(service.FindChannelByPrompt(L"gg")->id, L"WS_D_2");  // switched off, still found
    EXPECT_EQ(service.FindChannelByPrompt(L"gbk")->id, L"PL_1");   // plug-in channels too
    EXPECT_EQ(service.FindChannelByPrompt(L"", L"gg")->id, L"WS_D_2");
    EXPECT_EQ(service.FindChannelByPrompt(nullptr, L"gg")->id, L"WS_D_2");
    EXPECT_EQ(service.FindChannelByPrompt(L"nope", L"gg"), nullptr);
    EXPECT_EQ(service.FindChannelByPrompt(nullptr, nullptr), nullptr);
    EXPECT_EQ(service.FindChannelById(L"WS_U_1")->prompt, L"pct");
    EXPECT_EQ(service.FindChannelById(L"", L"WS_D_1")->prompt, L"bd");
    EXPECT_EQ(service.FindChannelById(L"WS_X", L"WS_D_1"), nullptr);
}

// The second argument is the id of the item being edited, which may keep its own prompt: "bd" is
// free for WS_D_1 but taken for WS_D_2. Only items of the given kind compete.
TEST_F(SearchServiceTest, PromptIsFreeUnlessAnEnabledOtherItemHoldsIt) {
    EXPECT_TRUE(service.IsPromptFree(L"new", nullptr, 0x100));
    EXPECT_TRUE(service.IsPromptFree(L"gg", nullptr, 0x100));      // its owner is switched off
    EXPECT_FALSE(service.IsPromptFree(L"bd", nullptr, 0x100));
    EXPECT_FALSE(service.IsPromptFree(L"bd", L"WS_D_2", 0x100));
    EXPECT_TRUE(service.IsPromptFree(L"bd", L"WS_D_1", 0x100));    // the item being edited
    EXPECT_FALSE(service.IsPromptFree(L"notepad", nullptr, 0x200));
    EXPECT_TRUE(service.IsPromptFree(L"notepad", nullptr, 0x100)); // another kind's prompt
    EXPECT_FALSE(service.IsPromptFree(L"site", nullptr, 0x400));
    EXPECT_TRUE(service.IsPromptFree(L"off", nullptr, 0x400));
}

TEST_F(SearchServiceTest, FindsAndSwitchesItemsByKind) {
    EXPECT_EQ(service.FindItemById(0x100, L"WS_D_1"), service.FindChannelById(L"WS_D_1"));
    EXPECT_NE(service.FindItemById(0x400, L"SS_U_1"), nullptr);
    EXPECT_NE(service.FindItemById(0x200, L"APP_U_1"), nullptr);
    EXPECT_EQ(service.FindItemById(0x800, L"APP_U_1"), nullptr);
    EXPECT_EQ(service.FindItemById(0x200, L"WS_D_1"), nullptr);

    // An unknown id or a kind that does not fit the id returns 0 and leaves the item as it was;
    // the flag of WS_D_1 is read afterwards to prove it.
    EXPECT_EQ(service.EnableItem(0x100, L"WS_X", L"0"), 0);
    EXPECT_EQ(service.EnableItem(0x800, L"WS_D_1", L"0"), 0);
    EXPECT_EQ(service.FindChannelById(L"WS_D_1")->flag, L"1");
    EXPECT_EQ(service.EnableItem(0x100, L"WS_D_2", L"1"), 1);
    EXPECT_EQ(service.FindChannelById(L"WS_D_2")->flag, L"1");
    EXPECT_EQ(service.EnableItem(0x200, L"APP_U_1", L"0"), 1);
    EXPECT_EQ(settings.FindAppById(L"APP_U_1")->flag, L"0");
}

TEST_F(SearchServiceTest, SiteShortcutAddressesAndItemFilters) {
    // The whole address must match, including exactly one closing slash. A switched-off shortcut
    // still counts.
    EXPECT_TRUE(service.IsSiteShortUrl(L"http://site.com/"));
    EXPECT_TRUE(service.IsSiteShortUrl(L"http://off.example/"));
    EXPECT_FALSE(service.IsSiteShortUrl(L"http://site.com"));
    EXPECT_FALSE(service.IsSiteShortUrl(L"http://site.com//"));

    // The two filters are independent: one looks for "-abandon" in args, the other at flag, so
    // each half of the test satisfies just one of them.
    channel_info item;
    item.flag = L"1";
    item.args = L"-x -abandon";
    EXPECT_FALSE(IsNotAbandoned(&item));
    EXPECT_TRUE(IsEnabledItem(&item));
    item.args = L"-x";
    item.flag = L"0";
    EXPECT_TRUE(IsNotAbandoned(&item));
    EXPECT_FALSE(IsEnabledItem(&item));
}

}  // namespace
