/*
 * Checks a list of distinct texts with a fixed capacity, ordered from newest to oldest. Push adds
 * a text or moves it to the newest end, dropping the oldest when a new one does not fit. The list
 * holds the position of its own walk: ResetWalk starts it, HasNext and Next step through it, and a
 * Push or an Unlink in the middle affects what comes next. Most tests compare the result of a full
 * walk.
 */
#include "core/recent_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The texts from the newest to the oldest, by one walk.
std::vector<std::wstring> Walk(CRecentList& list)
{
    std::vector<std::wstring> texts;
    // The position may be left over from an earlier walk, so it is put back first. Moving it
    // changes the list, which is why the parameter is not const.
    list.ResetWalk();
    while (list.HasNext()) {
        texts.push_back(list.Next());
    }
    return texts;
}

void PushAll(CRecentList& list, const std::vector<std::wstring>& texts)
{
    for (const std::wstring& text : texts) {
        list.Push(text);
    }
}

struct PushCase {
    const char* name;
    int capacity;
    std::vector<std::wstring> pushes;
    std::vector<std::wstring> newestFirst;
};

TEST(RecentListTest, PushSequences)
{
    // A repeated text does not count as an addition: with capacity 3, pushing a, b, c and a again
    // gives a, c, b, and b is not dropped.
    const std::vector<PushCase> cases = {
        {"empty list", 5, {}, {}},
        {"one text", 5, {L"a"}, {L"a"}},
        {"full list drops the oldest", 5, {L"a", L"b", L"c", L"d", L"e", L"f"}, {L"f", L"e", L"d", L"c", L"b"}},
        {"a text pushed again moves to the newest end", 5, {L"a", L"b", L"a"}, {L"a", L"b"}},
        {"moving the oldest of a full list drops nothing", 3, {L"a", L"b", L"c", L"a"}, {L"a", L"c", L"b"}},
        {"moving the newest changes nothing", 3, {L"a", L"b", L"b"}, {L"b", L"a"}},
        {"moving a middle text", 4, {L"a", L"b", L"c", L"b"}, {L"b", L"c", L"a"}},
        {"texts are compared with case", 5, {L"a", L"A"}, {L"A", L"a"}},
        {"whole texts only", 5, {L"ab", L"a"}, {L"a", L"ab"}},
        {"an empty text is a text like any other", 5, {L"", L"a", L""}, {L"", L"a"}},
        {"capacity one keeps the newest", 1, {L"a", L"b", L"c"}, {L"c"}},
        {"capacity fifty", 50, {}, {}},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecentList list(c.capacity);
        PushAll(list, c.pushes);
        EXPECT_EQ(Walk(list), c.newestFirst);
        EXPECT_EQ(list.Count(), static_cast<int>(c.newestFirst.size()));
        EXPECT_LE(list.Count(), c.capacity);
    }
}

TEST(RecentListTest, FullListOfFiftyDropsOnlyTheOldest)
{
    CRecentList list(50);
    // Pushes "0" to "59"; the ten oldest, "0" to "9", fall out, leaving "59" down to "10".
    for (int i = 0; i < 60; ++i) {
        list.Push(std::to_wstring(i));
    }
    const std::vector<std::wstring> texts = Walk(list);
    ASSERT_EQ(texts.size(), 50u);
    EXPECT_EQ(texts.front(), L"59");
    EXPECT_EQ(texts.back(), L"10");
}

TEST(RecentListTest, PushDuringWalkRestartsFromTheNewest)
{
    CRecentList list(5);
    PushAll(list, {L"a", L"b", L"c"});
    list.ResetWalk();
    ASSERT_TRUE(list.HasNext());
    EXPECT_EQ(list.Next(), L"c");
    EXPECT_EQ(list.Next(), L"b");
    // The walk had only "a" left. The push sends it back to the newest end, so "c" and "b" come a
    // second time after "d".
    list.Push(L"d");
    ASSERT_TRUE(list.HasNext());
    EXPECT_EQ(list.Next(), L"d");
    EXPECT_EQ(list.Next(), L"c");
    EXPECT_EQ(list.Next(), L"b");
    EXPECT_EQ(list.Next(), L"a");
    EXPECT_FALSE(list.HasNext());
}

TEST(RecentListTest, EmptyListHasNoStep)
{
    CRecentList list(5);
    list.ResetWalk();
    EXPECT_FALSE(list.HasNext());
}

TEST(RecentListTest, UnlinkHandsTheEntryToTheCaller)
{
    CRecentList list(5);
    PushAll(list, {L"a", L"b", L"c"});
    // Null and a text that is not in the list both give null.
    EXPECT_EQ(list.Unlink(nullptr), nullptr);
    EXPECT_EQ(list.Unlink(L"x"), nullptr);

    std::unique_ptr<CRecentList::Entry> entry = list.Unlink(L"b");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text, L"b");
    // The links are cleared, so an entry that now belongs to the caller does not point back into
    // the list.
    EXPECT_EQ(entry->older, nullptr);
    EXPECT_EQ(entry->newer, nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Walk(list), (std::vector<std::wstring>{L"c", L"a"}));

    // Both ends.
    EXPECT_NE(list.Unlink(L"c"), nullptr);
    EXPECT_NE(list.Unlink(L"a"), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Walk(list), std::vector<std::wstring>{});
    list.Push(L"z");
    EXPECT_EQ(Walk(list), std::vector<std::wstring>{L"z"});
}

TEST(RecentListTest, UnlinkOfTheWalkedEntryKeepsTheWalkUsable)
{
    CRecentList list(5);
    PushAll(list, {L"a", L"b", L"c"});
    list.ResetWalk();
    EXPECT_EQ(list.Next(), L"c");
    EXPECT_EQ(list.Next(), L"b");
    std::unique_ptr<CRecentList::Entry> entry = list.Unlink(L"b");
    // Frees the entry the walk returned last. The walk must already have moved off it, or the next
    // step would read freed memory; it goes on with "a".
    entry.reset();
    ASSERT_TRUE(list.HasNext());
    EXPECT_EQ(list.Next(), L"a");
    EXPECT_FALSE(list.HasNext());
}

TEST(RecentListTest, ClearEmptiesTheList)
{
    CRecentList list(5);
    list.Push(L"a");
    list.Push(L"b");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Walk(list), std::vector<std::wstring>{});
    // Pushing after Clear shows that no old entry is still linked behind the new one.
    list.Push(L"c");
    EXPECT_EQ(Walk(list), std::vector<std::wstring>{L"c"});
}

}  // namespace
