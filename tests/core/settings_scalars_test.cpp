/*
 * Checks how single settings are read as booleans and integers, how the setters change them, and
 * what the key tables hold. The two helpers put one raw text under a key in a fresh store and read
 * it back through a typed getter, so no case sees another's state. The setter test instead keeps
 * one store throughout, so its steps depend on their order.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/settings_keys.h"

namespace {

bool BoolOf(const std::wstring& value) {
    CSettings settings;
    settings.file.Set(L"K", value);
    return settings.GetBool(L"K");
}

int IntOf(const std::wstring& value) {
    CSettings settings;
    settings.file.Set(L"K", value);
    return settings.GetInt(L"K");
}

TEST(SettingsScalars, BooleansReadTrueInAnyCaseOnly) {
    struct Case {
        const wchar_t* value;
        bool expected;
    };
    // The whole text must match apart from case: a leading space makes it false, though integers
    // skip leading spaces.
    const Case cases[] = {{L"true", true},   {L"TRUE", true},    {L"True", true}, {L" true", false},
                          {L"1", false},     {L"false", false},  {L"yes", false}, {L"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, BoolOf(c.value));
    }
    EXPECT_FALSE(CSettings().GetBool(L"absent"));
}

TEST(SettingsScalars, IntegersReadLikeTheRunTime) {
    struct Case {
        const wchar_t* value;
        int expected;
    };
    // Reading stops at the first character that is no digit, so 0x10 gives 0. Values beyond 32
    // bits stop at the nearest limit, and 65569 (65536 + 33) would come back as 33 if cut to 16
    // bits.
    const Case cases[] = {{L"12abc", 12},  {L"abc", 0},          {L"  42", 42},          {L"-5", -5},
                          {L"+7", 7},      {L"65569", 65569},    {L"99999999999", 2147483647},
                          {L"-99999999999", -2147483647 - 1},    {L"0x10", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, IntOf(c.value));
    }
    EXPECT_EQ(0, CSettings().GetInt(L"absent"));
}

TEST(SettingsScalars, SettersChangeOnlyKeysTheFileHasAndAlwaysMarkTheChange) {
    CSettings settings;
    // Keys are put straight into the file object because the setters drop a key it lacks.
    settings.file.Set(L"AUTO_START", L"true");
    settings.file.Set(L"BOX_TRANSPARENT", L"100");
    settings.file.Set(L"BOX_MAIN_PAGE", L"http://a/");

    settings.SetInt(L"NOT_THERE", 3);
    EXPECT_FALSE(settings.file.Has(L"NOT_THERE"));
    // The mark is set even though the value was dropped.
    EXPECT_EQ(DIRTY_SCALARS, settings.dirty);

    settings.SetInt(L"BOX_TRANSPARENT", -5);
    EXPECT_EQ(L"-5", settings.GetString(L"BOX_TRANSPARENT"));
    settings.SetBool(L"AUTO_START", false);
    EXPECT_EQ(L"false", settings.GetString(L"AUTO_START"));
    EXPECT_FALSE(settings.GetBool(L"AUTO_START"));

    // An empty text removes the key; it cannot come back through a setter.
    settings.SetString(L"BOX_MAIN_PAGE", L"");
    EXPECT_FALSE(settings.file.Has(L"BOX_MAIN_PAGE"));
    settings.SetString(L"BOX_MAIN_PAGE", L"http://b/");
    EXPECT_EQ(L"", settings.GetString(L"BOX_MAIN_PAGE"));
}

TEST(SettingsScalars, KeyTableNamesEveryScalarOnce) {
    std::set<std::wstring> keys;
    int fromUser = 0;
    for (const SettingKeyInfo& info : ScalarSettingKeys()) {
        // The insert reports false for a key already in the set, so a duplicate fails here.
        EXPECT_TRUE(keys.insert(info.key).second);
        if (info.takenFromUserFile) ++fromUser;
    }
    EXPECT_EQ(32u, keys.size());
    EXPECT_EQ(20, fromUser);
    EXPECT_EQ(8u, ItemListKeys().size());
}

}  // namespace
