/*
 * Checks that a row key joined from four fields splits back into the same fields, and that date
 * text fills a std::tm.
 */
#include "core/row_key.h"

#include <gtest/gtest.h>

#include "core/date_time.h"

TEST(RowKey, ParseGivesBackWhatMakeWasGiven) {
    RowKeyFields row{L"A", L"B", L"C", 42};
    std::wstring key = MakeRowKey(row);
    // The literals are split after \x15 because a hex escape takes every hex digit that follows:
    // "\x15B" would be one character.
    EXPECT_EQ(key, L"A\x15" L"B\x15" L"C\x15" L"42");
    RowKeyFields back;
    ParseRowKey(key, back);
    EXPECT_EQ(back.a, L"A");
    EXPECT_EQ(back.b, L"B");
    EXPECT_EQ(back.c, L"C");
    EXPECT_EQ(back.n, 42);

    // Text parts are appended to what the record already holds, "x" and "t" giving "xt", while a
    // missing number resets n from 7 to 0.
    RowKeyFields partial{L"x", L"keep", L"y", 7};
    ParseRowKey(L"t\x15" L"n", partial);
    EXPECT_EQ(partial.a, L"xt");
    EXPECT_EQ(partial.b, L"keepn");
    EXPECT_EQ(partial.c, L"y");
    EXPECT_EQ(partial.n, 0);
    RowKeyFields bad;
    ParseRowKey(L"a\x15" L"b\x15" L"c\x15" L"zz", bad);
    EXPECT_EQ(bad.n, 0);
}

TEST(DateTime, ParsesAndLeavesOtherFields) {
    std::tm tm{};
    tm.tm_wday = 6;
    tm.tm_isdst = 1;
    ParseDateTime(L"2015-03-07 09:05:01", &tm);
    EXPECT_EQ(tm.tm_year, 115);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 7);
    EXPECT_EQ(tm.tm_hour, 9);
    EXPECT_EQ(tm.tm_min, 5);
    EXPECT_EQ(tm.tm_sec, 1);
    EXPECT_EQ(tm.tm_isdst, 0);
    EXPECT_EQ(tm.tm_wday, 6);
    ParseDateTime(L"2016-01", &tm);
    EXPECT_EQ(tm.tm_year, 116);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 0);
    EXPECT_EQ(tm.tm_sec, 0);
    ParseDateTime(nullptr, &tm);
    ParseDateTime(L"2015-01-01", nullptr);
}
