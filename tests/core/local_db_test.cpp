/*
 * Runs the operations of CLocalDb against a real database file, group by group: latest inputs,
 * setup flag, invitation code, memos, browsers, failing statements and a database that did not
 * open. The tests mostly go through the public operations, and use Access() to prepare or inspect
 * rows with plain SQL. The failure tests also send the log to a file in the test's folder and read
 * it back after an operation. Log path and responsive thread are set through free or static
 * functions, so they outlast a test object and are put back when a test is done. The last tests
 * make their own CLocalDb, because the fixture insists on one that opens.
 */
#include "core/local_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "platform/win32/clock.h"
#include "tests/core/local_db_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using LocalDbTest = LocalDbFixture;

// ---- latest inputs ---------------------------------------------------------------

TEST_F(LocalDbTest, LatestRowsOfOneSecondComeInTheOrderAdded)
{
    // The clock stands still, so all six rows carry the same second and time alone cannot order
    // them. The contents are unsorted and hold "a" twice, so sorting by text or dropping
    // duplicates would show.
    win::ScopedManualClock clock(1000000, 1425719101000LL);
    const std::vector<std::wstring> contents = {L"e", L"c", L"a", L"d", L"b", L"a"};
    for (size_t i = 0; i < contents.size(); ++i) {
        // The index serves as the type, which shows that each type is still next to its own
        // content after loading.
        ASSERT_TRUE(db->AddLatest(static_cast<int>(i), contents[i]));
    }
    std::vector<int> types;
    std::vector<std::wstring> loaded;
    db->LoadLatest(types, loaded);
    EXPECT_EQ(loaded, contents);
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(LocalDbTest, LatestRowsComeOldestFirstByTheirTime)
{
    win::ScopedManualClock clock(1000000, 1000000000000LL);  // 1000000000 s: ten digits
    ASSERT_TRUE(db->AddLatest(10, L"ten digits"));
    // The row added second is the older one, so order of insertion gives the wrong result here. So
    // does comparing the times as text, where "999999999" sorts after "1000000000".
    clock->SetWallMs(999999999000LL);                         // nine digits, older
    ASSERT_TRUE(db->AddLatest(10, L"nine digits"));
    clock->SetWallMs(1000000001000LL);
    ASSERT_TRUE(db->AddLatest(0x15, L"newest \U0001F600"));
    std::vector<int> types;
    std::vector<std::wstring> loaded;
    db->LoadLatest(types, loaded);
    EXPECT_EQ(loaded, (std::vector<std::wstring>{L"nine digits", L"ten digits", L"newest \U0001F600"}));
    EXPECT_EQ(types, (std::vector<int>{10, 10, 0x15}));
    // The first row added has the lowest id. Its time is stored in whole seconds: 1000000000000 ms
    // became 1000000000.
    EXPECT_EQ(db->Access().GetTableCell(1, "select datetime from data_loc_latest order by id", 2), "1000000000");
}

TEST_F(LocalDbTest, ClearLatestThenAddInOneSecond)
{
    win::ScopedManualClock clock;
    ASSERT_TRUE(db->AddLatest(10, L"old"));
    db->ClearLatest();
    EXPECT_EQ(Count("data_loc_latest"), 0);
    // Added in descending order within what may be a single second, so the expected k3, k2, k1 can
    // come neither from the text nor from the time.
    for (const wchar_t* text : {L"k3", L"k2", L"k1"}) {
        ASSERT_TRUE(db->AddLatest(10, text));
    }
    std::vector<int> types;
    std::vector<std::wstring> loaded;
    db->LoadLatest(types, loaded);
    EXPECT_EQ(loaded, (std::vector<std::wstring>{L"k3", L"k2", L"k1"}));
}

TEST_F(LocalDbTest, ClearingOneTypeKeepsTheOtherRows)
{
    ASSERT_TRUE(db->AddLatest(10, L"recent"));
    ASSERT_TRUE(db->AddLatest(0x15, L"history"));
    // Only the type decides what is deleted: the row of type 10 goes and the one of type 0x15
    // stays.
    ASSERT_TRUE(db->ClearLatestOfType(10));
    std::vector<int> types;
    std::vector<std::wstring> loaded;
    db->LoadLatest(types, loaded);
    EXPECT_EQ(loaded, (std::vector<std::wstring>{L"history"}));
    EXPECT_EQ(types, (std::vector<int>{0x15}));
}

// ---- setup flag and invitation code -------------------------------------------------

TEST_F(LocalDbTest, SetupFlagSequence)
{
    ASSERT_TRUE(db->Access().Exec("drop table sys_loc_setup"));  // a copy made before the table existed
    EXPECT_TRUE(db->IsFirstSetup());  // creates sys_loc_setup
    // Asks the schema itself, since IsFirstSetup has the same answer for a missing table and for
    // an empty one.
    EXPECT_EQ(db->Access().GetTableRowCount(
                  "SELECT * FROM sqlite_master WHERE type='table' AND name='sys_loc_setup'"),
              1);
    EXPECT_TRUE(db->IsFirstSetup());  // the table is there, still without a row
    db->MarkSetupDone();
    EXPECT_FALSE(db->IsFirstSetup());
    db->MarkSetupDone();              // each call adds a row; the first one counts
    // MarkSetupDone inserts without looking for an earlier row, so a repeated call leaves two.
    // IsFirstSetup has to cope with that.
    EXPECT_EQ(Count("sys_loc_setup"), 2);
    EXPECT_FALSE(db->IsFirstSetup());
}

TEST_F(LocalDbTest, SetupFlagOtherThanOneIsNotDone)
{
    // A row alone is not enough: its value must be 1. With 0 stored the setup still counts as not
    // done.
    ASSERT_TRUE(db->Access().Exec("insert into sys_loc_setup values (0)"));
    EXPECT_TRUE(db->IsFirstSetup());
}

TEST_F(LocalDbTest, InvitationCodeSequence)
{
    // Without the table, the first SyncProxyCode has to create it before it can look for a code.
    ASSERT_TRUE(db->Access().Exec("drop table sys_loc_proxycode"));
    // One call of SyncProxyCode: the argument before it, the argument after it, and the code in
    // the table afterwards.
    struct Step {
        std::wstring in;
        std::wstring out;
        const char* stored;
    };
    const std::vector<Step> steps = {
        {L"", L"", ""},         // nothing stored, nothing given: the table is made
        {L"X1", L"X1", "X1"},   // the first code is stored
        {L"", L"X1", "X1"},     // an empty argument receives it
        {L"Y2", L"Y2", "X1"},   // a different code is not stored
        {L"", L"X1", "X1"},
    };
    // The steps share one database and build on each other. "Y2" in the fourth is handed back
    // unchanged but not stored, because "X1" is already there; the fifth, with an empty argument,
    // therefore gets "X1".
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        std::wstring code = steps[i].in;
        db->SyncProxyCode(code);
        EXPECT_EQ(code, steps[i].out);
        EXPECT_EQ(db->Access().GetTableCell(1, "SELECT proxyCode FROM sys_loc_proxycode", 2), steps[i].stored);
    }
    // Five calls leave one row: only the call that found nothing stored and was given a code
    // inserted one.
    EXPECT_EQ(Count("sys_loc_proxycode"), 1);
}

TEST_F(LocalDbTest, InvitationCodeInTheLocaleCodePage)
{
    std::wstring code = L"\x4E2D";  // stored in code page 936, as the code file holds it
    db->SyncProxyCode(code);
    // D6 D0 are the two bytes of U+4E2D in code page 936; in UTF-8 it would be the three bytes E4
    // B8 AD.
    EXPECT_EQ(db->Access().GetTableCell(1, "SELECT proxyCode FROM sys_loc_proxycode", 2), "\xD6\xD0");
    // An empty argument makes the call read the stored code, so the bytes also go through the
    // conversion back.
    std::wstring back;
    db->SyncProxyCode(back);
    EXPECT_EQ(back, L"\x4E2D");
}

// ---- memos ---------------------------------------------------------------------------

TEST_F(LocalDbTest, MemoTextRoundTripsEveryCharacter)
{
    // Characters outside code page 936 (emoji, Thai, a combining mark) next to
    // ones inside it, quotes and line breaks.
    const std::wstring text = L"\x4E2D\x6587 \U0001F600\U0001F9E1 \x0E44\x0E17\x0E22 e\x0301 'q' \"d\"\r\nline 2\u20AC";
    // The rectangle is passed as left, top, right, bottom, followed by the id, head and set.
    // MemoRecord has the id first and the text last.
    db->SaveMemo(text, 10, 20, 310, 220, "memo-1", true, false);
    ASSERT_EQ(db->CountMemos(), 1);
    MemoRecord memo;
    // Rows are counted from 1.
    ASSERT_TRUE(db->RestoreMemo(1, memo));
    EXPECT_EQ(memo.id, "memo-1");
    EXPECT_EQ(memo.text, text);
    EXPECT_EQ(memo.left, 10);
    EXPECT_EQ(memo.top, 20);
    EXPECT_EQ(memo.right, 310);
    EXPECT_EQ(memo.bottom, 220);
    EXPECT_TRUE(memo.head);
    EXPECT_FALSE(memo.set);

    // Saved back as it came, it stays the same.
    db->SaveMemoWindow(memo);
    // A fresh record, so that nothing from the first reading can stand in for a value that was not
    // loaded. The id was the same, so the save replaced the row and the count stays 1.
    MemoRecord again;
    ASSERT_TRUE(db->RestoreMemo(1, again));
    EXPECT_EQ(again.text, text);
    EXPECT_EQ(db->CountMemos(), 1);
}

// A memo dragged partly off the left or top edge, or on a monitor left of or above
// the primary one, is written like any other, by the save workers and from its window.
TEST_F(LocalDbTest, MemosWithNegativeCoordinatesAreSavedByBothWriters)
{
    // One coordinate at a time is negative, left in the first memo and top in the second; the
    // third, written by SaveMemoWindow, has both. A writer that refuses either one would leave
    // fewer than three rows.
    db->SaveMemo(L"left", -1, 0, 100, 100, "a", false, false);
    db->SaveMemo(L"top", 0, -1, 100, 100, "b", false, false);
    db->SaveMemoWindow(MemoRecord{"c", -1, -20, 99, 80, false, true, L"window"});
    ASSERT_EQ(db->CountMemos(), 3);
    const struct {
        const char* id;
        int left, top;
        const wchar_t* text;
    } expected[] = {{"a", -1, 0, L"left"}, {"b", 0, -1, L"top"}, {"c", -1, -20, L"window"}};
    for (int row = 1; row <= 3; ++row) {
        MemoRecord memo;
        ASSERT_TRUE(db->RestoreMemo(row, memo));
        // Table rows count from 1 and the array from 0. The ids differ, so the rows are expected
        // in the order in which they were saved.
        const auto& e = expected[row - 1];
        EXPECT_EQ(memo.id, e.id);
        EXPECT_EQ(memo.left, e.left) << e.id;
        EXPECT_EQ(memo.top, e.top) << e.id;
        EXPECT_EQ(memo.text, e.text) << e.id;
    }
}

TEST_F(LocalDbTest, MemosAreReplacedByIdAndDeleted)
{
    db->SaveMemo(L"one", 1, 1, 2, 2, "a", false, false);
    db->SaveMemo(L"two", 1, 1, 2, 2, "b", false, false);
    // The same id as the first memo, so this replaces that row: three saves, two memos.
    db->SaveMemo(L"one again", 5, 5, 9, 9, "a", false, false);
    EXPECT_EQ(db->CountMemos(), 2);

    std::vector<std::wstring> texts;
    for (int i = 1; i <= db->CountMemos(); ++i) {
        MemoRecord memo;
        ASSERT_TRUE(db->RestoreMemo(i, memo));
        texts.push_back(memo.text);
    }
    EXPECT_EQ(texts.size(), 2u);
    // Searched for instead of expected at a fixed place, because "replace into" deletes the old
    // row and inserts a new one, which can move it behind the others.
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"one again"), texts.end());

    MemoRecord none;
    // Row 3 is one past the two that exist, and row 0 lies before the first. Both give false.
    EXPECT_FALSE(db->RestoreMemo(3, none));
    EXPECT_FALSE(db->RestoreMemo(0, none));

    db->DeleteMemo("a");
    // The quotes are part of the id and must be matched as such. Pasted into the statement
    // unquoted, they would make its condition true for all rows and the count would drop to 0
    // instead of 1.
    db->DeleteMemo("x' or '1'='1");
    EXPECT_EQ(db->CountMemos(), 1);
}

TEST_F(LocalDbTest, MemoWithEmptyIdIsNotRestored)
{
    ASSERT_TRUE(db->Access().Exec("insert into ZQ_MEMO values ('', 1, 1, 2, 2, 0, 0, 'x')"));
    MemoRecord memo;
    EXPECT_FALSE(db->RestoreMemo(1, memo));
}

// Every stored memo is read in one pass over the table, however many a database
// brought along (one copied from another machine), each exactly as the row holds
// it: cells of other types read by the table rules, rows without an id left out.
TEST_F(LocalDbTest, StoredMemosAreReadInOnePass)
{
    // One transaction around all the inserts, which spares a commit for each of the 302 rows.
    ASSERT_TRUE(db->Access().Begin());
    for (int i = 0; i < 300; ++i) {
        // Each number depends on i, so a row or column mixed up with another is noticed. The first
        // five memos have a negative left: for i = 0 it is -5, with right at 180.
        ASSERT_TRUE(db->SaveMemo(L"memo \x4E2D " + std::to_wstring(i), i - 5, 2 * i, i + 180, 2 * i + 160,
                                 "M" + std::to_string(i), i % 3 == 0, i % 5 == 0));
    }
    ASSERT_TRUE(db->Access().Exec("insert into ZQ_MEMO values ('', 1, 1, 2, 2, 0, 0, 'no id')"));
    ASSERT_TRUE(db->Access().Exec("insert into ZQ_MEMO values ('odd', '7', 12.9, '-3', NULL, '1', 'x', NULL)"));
    ASSERT_TRUE(db->Access().Commit());

    int statements = 0;
    // SQLite calls back when a statement starts to run, and the callback counts these calls
    // through the context pointer. A lookup row by row would count hundreds where a single pass
    // counts 1.
    sqlite3_trace_v2(
        db->Access().Connection(), SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &statements);
    std::vector<MemoRecord> memos;
    EXPECT_TRUE(db->LoadMemos(memos));
    // Switched off before anything else runs, so that the later lookups are not counted, and
    // because the callback holds the address of a local variable.
    sqlite3_trace_v2(db->Access().Connection(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 1);

    // 302 rows less the one with the empty id: the 300 from the loop and "odd".
    ASSERT_EQ(memos.size(), 301u);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const MemoRecord& m = memos[static_cast<size_t>(i)];
        EXPECT_EQ(m.id, "M" + std::to_string(i));
        EXPECT_EQ(m.left, i - 5);
        EXPECT_EQ(m.top, 2 * i);
        EXPECT_EQ(m.right, i + 180);
        EXPECT_EQ(m.bottom, 2 * i + 160);
        EXPECT_EQ(m.head, i % 3 == 0);
        EXPECT_EQ(m.set, i % 5 == 0);
        EXPECT_EQ(m.text, L"memo \x4E2D " + std::to_wstring(i));
    }
    // The row of other types reads as a row-by-row lookup reads it.
    MemoRecord odd;
    // Row 302, not 301: the row-by-row lookup counts the row with the empty id as well, whereas
    // LoadMemos leaves it out and has "odd" at index 300.
    ASSERT_TRUE(db->RestoreMemo(302, odd));
    const MemoRecord& m = memos.back();
    EXPECT_EQ(m.id, "odd");
    // Text '7' and '-3' read as numbers, 12.9 is cut to 12 and NULL becomes 0. As flags, '1' is
    // true and 'x', which is no number, is false. A NULL text reads as an empty one.
    EXPECT_EQ(std::make_tuple(m.left, m.top, m.right, m.bottom, m.head, m.set, m.text),
              std::make_tuple(7, 12, -3, 0, true, false, std::wstring()));
    EXPECT_EQ(std::make_tuple(odd.left, odd.top, odd.right, odd.bottom, odd.head, odd.set, odd.text),
              std::make_tuple(m.left, m.top, m.right, m.bottom, m.head, m.set, m.text));
}

// ---- browsers ------------------------------------------------------------------------

TEST_F(LocalDbTest, BrowserListRoundTrip)
{
    const std::wstring names[] = {L"\x706B\x72D0", L"chromium", L"third"};
    const std::wstring paths[] = {L"/usr/bin/firefox", L"/usr/bin/chromium", L"/opt/third"};
    // Note the order of the arrays: SaveBrowsers takes paths before names, LoadBrowsers names
    // before paths. Both have the same type, so the compiler does not notice a swap.
    db->SaveBrowsers(L"/usr/bin/firefox", paths, names, 3);
    // One row for each of the three browsers and one more for the default path.
    EXPECT_EQ(Count("data_loc_browser"), 4);

    // The count given to LoadBrowsers, whether there are arrays to fill, and the count expected
    // back.
    struct Case {
        int capacity;
        bool arrays;
        int delivered;
    };
    for (const Case c : {Case{0, true, 0}, Case{2, true, 2}, Case{3, true, 3}, Case{12, true, 3},
                         Case{12, false, 0}}) {
        SCOPED_TRACE(c.capacity);
        std::wstring defaultPath;
        std::wstring outNames[12];
        std::wstring outPaths[12];
        // In and out: on entry the room in the arrays, on return the number of entries filled.
        // Room for 2 gives the first 2 of 3, room for 12 gives 3, and without arrays it is 0
        // whatever the room.
        int count = c.capacity;
        db->LoadBrowsers(defaultPath, c.arrays ? outNames : nullptr, c.arrays ? outPaths : nullptr, count);
        EXPECT_EQ(defaultPath, L"/usr/bin/firefox");
        EXPECT_EQ(count, c.delivered);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(outNames[i], names[i]);
            EXPECT_EQ(outPaths[i], paths[i]);
        }
    }

    db->SetDefaultBrowserPos(L"/usr/bin/chromium");
    std::wstring defaultPath;
    int count = 0;
    // With no arrays and a count of 0, only the default path is read.
    db->LoadBrowsers(defaultPath, nullptr, nullptr, count);
    EXPECT_EQ(defaultPath, L"/usr/bin/chromium");
}

TEST_F(LocalDbTest, EmptyBrowserListKeepsTheDefaultRow)
{
    db->SaveBrowsers(L"", nullptr, nullptr, 0);
    EXPECT_EQ(Count("data_loc_browser"), 1);
    EXPECT_EQ(db->Access().GetTableCell(1, "select name from data_loc_browser where isdefault = 1", 2), "");

    // Set beforehand to show that an empty default row overwrites it. With a database that is not
    // open, the argument is left as it was.
    std::wstring defaultPath = L"previous";
    int count = 12;
    std::wstring names[12];
    std::wstring paths[12];
    db->LoadBrowsers(defaultPath, names, paths, count);
    EXPECT_EQ(defaultPath, L"");
    EXPECT_EQ(count, 0);
}

TEST_F(LocalDbTest, DefaultBrowserPosNeedsADefaultRow)
{
    // It updates the default row but does not insert one. On an empty table it therefore changes
    // nothing, and SaveBrowsers has to come first.
    db->SetDefaultBrowserPos(L"/usr/bin/firefox");
    EXPECT_EQ(Count("data_loc_browser"), 0);
}

// A reader that takes the lock sees a whole list, never one half written.
TEST_F(LocalDbTest, BrowserListReadersSeeWholeLists)
{
    // Within a list the names, the paths and the default path are all the same letter, so a single
    // entry from the other list is enough to reveal a mixture.
    const std::wstring namesA[] = {L"a", L"a", L"a", L"a", L"a"};
    const std::wstring namesB[] = {L"b", L"b", L"b", L"b", L"b"};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            const std::wstring* names = i % 2 == 0 ? namesA : namesB;
            db->SaveBrowsers(names[0], names, names, 5);
        }
        done = true;
    });
    int reads = 0;
    bool whole = true;
    // Reads until the writer has finished, but at least ten times, and stops at the first list
    // that is not whole. There is no ASSERT in the loop: returning before the join would destroy a
    // running thread object and end the program.
    while (whole && (!done.load() || reads < 10)) {
        std::wstring defaultPath;
        std::wstring names[12];
        std::wstring paths[12];
        int count = 12;
        db->LoadBrowsers(defaultPath, names, paths, count);
        ++reads;
        if (count == 0 && defaultPath.empty()) {
            continue;  // before the first save
        }
        // A whole list has five entries, each equal to the default path read in the same call. A
        // read between the writer's delete and its last insert would have fewer.
        whole = count == 5;
        for (int i = 0; i < count; ++i) {
            whole = whole && names[i] == defaultPath && paths[i] == defaultPath;
        }
    }
    writer.join();
    EXPECT_TRUE(whole);
}

// ---- failures ----------------------------------------------------------------------------

// The log of one test, read back.
class LoggedLocalDbTest : public LocalDbFixture {
protected:
    void SetUp() override
    {
        // The base goes first, so the statements that build the schema are not in this log.
        LocalDbFixture::SetUp();
        SetLogPath(dir.Win("kelo.log"));
        SetLogThreshold(LOG_LEVEL_INFO);
    }
    void TearDown() override
    {
        // The log path outlives the fixture, so it is taken back before the folder goes; otherwise
        // the next test would log into this one's file.
        SetLogPath(L"");
        LocalDbFixture::TearDown();
    }
    // Returns all that was logged since the file was last emptied. The file is closed first, so
    // that everything written has reached it.
    std::string LogText() const
    {
        CloseLogFile();
        return kelo_test::ReadFileBytes(dir.Sub("kelo.log"));
    }
};

// With the database refusing writes (read-only, as a full or locked one would
// refuse them too) each writer says it wrote nothing and the log says why, and
// with which statement.
TEST_F(LoggedLocalDbTest, AWriteThatFailsIsReportedAndLogged)
{
    const std::wstring names[] = {L"firefox"};
    const std::wstring paths[] = {L"/usr/bin/firefox"};
    // Has to be stored before writes are refused; the end of the test reads this default path
    // again.
    ASSERT_TRUE(db->SaveBrowsers(L"/usr/bin/firefox", paths, names, 1));
    // From here on SQLite refuses every change made through this connection with SQLITE_READONLY,
    // which is the 8 in the expected message. Reading still works.
    ASSERT_TRUE(db->Access().Exec("pragma query_only = 1"));
    // A name for the trace, the write to try, and the beginning of the statement the log must
    // quote. SaveBrowsers is expected to fail at its delete, the first statement to change a row.
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* statement;
    };
    const Case cases[] = {
        {"memo", [&] { return db->SaveMemo(L"text", 1, 1, 20, 20, "m1", false, false); }, "replace into ZQ_MEMO"},
        {"memo window", [&] { return db->SaveMemoWindow(MemoRecord{"m2", 1, 1, 2, 2, false, false, L"x"}); },
         "replace into ZQ_MEMO"},
        {"memo delete", [&] { return db->DeleteMemo("m1"); }, "delete from ZQ_MEMO"},
        {"latest", [&] { return db->AddLatest(10, L"x"); }, "insert into data_loc_latest"},
        {"latest clear", [&] { return db->ClearLatest(); }, "DELETE FROM data_loc_latest"},
        {"favorites clear", [&] { return db->ClearFavorites(); }, "DELETE FROM data_loc_favorite"},
        {"setup", [&] { return db->MarkSetupDone(); }, "insert into sys_loc_setup"},
        {"browsers", [&] { return db->SaveBrowsers(L"/opt/b", paths, names, 1); }, "delete from data_loc_browser"},
        {"default browser", [&] { return db->SetDefaultBrowserPos(L"/opt/b"); }, "update data_loc_browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.write());
        const std::string log = LogText();
        EXPECT_NE(log.find("[ERROR] SQLite"), std::string::npos) << log;
        EXPECT_NE(log.find("failed (8): attempt to write a readonly database; statement: " + std::string(c.statement)),
                  std::string::npos)
            << log;
        // The log is moved away from the file before it is emptied and directed back afterwards,
        // so each case finds only its own lines.
        SetLogPath(L"");
        kelo_test::WriteFileBytes(dir.Sub("kelo.log"), "");
        SetLogPath(dir.Win("kelo.log"));
    }
    // Nothing was changed, and what was there is still read.
    ASSERT_TRUE(db->Access().Exec("pragma query_only = 0"));
    EXPECT_EQ(db->CountMemos(), 0);
    std::wstring defaultPath;
    int count = 0;
    db->LoadBrowsers(defaultPath, nullptr, nullptr, count);
    // The old default is still there, so neither the failed SaveBrowsers nor the failed
    // SetDefaultBrowserPos touched the rows.
    EXPECT_EQ(defaultPath, L"/usr/bin/firefox");
}

// Reads that fail say so too, table queries among them: on a table that is
// missing, and on a database another connection holds, where the responsive
// thread gives up after one short wait and does not wait again.
TEST_F(LoggedLocalDbTest, AReadThatFailsIsLoggedWithItsStatement)
{
    ASSERT_TRUE(db->Access().Exec("drop table ZQ_MEMO"));
    EXPECT_EQ(db->CountMemos(), 0);
    // Code 1 is SQLite's general error, here for a missing table. The caller only gets a count of
    // 0, as for an empty table; the log is what tells the two apart.
    EXPECT_NE(LogText().find("SQLite table query failed (1): no such table: ZQ_MEMO; statement: select * from ZQ_MEMO;"),
              std::string::npos)
        << LogText();
    // Put back for the second half, which needs a stored memo to show that reading works once the
    // lock is gone.
    ASSERT_TRUE(db->Access().Exec("create table ZQ_MEMO (ZQ_ID TEXT NOT NULL PRIMARY KEY, ZQ_RECT_LEFT INTEGER, "
                                  "ZQ_RECT_TOP INTEGER, ZQ_RECT_RIGHT INTEGER, ZQ_RECT_BOTTOM INTEGER, "
                                  "ZQ_BOOL_HEAD INTEGER, ZQ_BOOL_SET INTEGER, ZQ_SAVE_TEXT TEXT)"));
    ASSERT_TRUE(db->SaveMemo(L"kept", 1, 1, 20, 20, "m1", false, false));

    CSqliteHelper other;
    ASSERT_TRUE(other.Open(dir.Sub("kelolocal.sqlite"), SqliteOpenMode::ReadWrite));
    // An exclusive transaction on a second connection to the same file keeps db from reading as
    // well as from writing until it is rolled back.
    ASSERT_TRUE(other.Exec("begin exclusive"));
    // Makes this thread the responsive one, which gives up early on a locked database instead of
    // waiting out the full busy timeout.
    CSqliteHelper::SetResponsiveThread(std::this_thread::get_id());
    struct Case {
        const char* what;
        std::function<void()> read;
        const char* statement;
    };
    std::vector<int> types;
    std::vector<std::wstring> contents;
    std::map<std::wstring, std::wstring> patterns;
    MemoRecord memo;
    // Each read returns what it would for an empty table, so the checks in the loop look to the
    // log for the difference.
    const Case cases[] = {
        {"memo count", [&] { EXPECT_EQ(db->CountMemos(), 0); }, "select * from ZQ_MEMO;"},
        {"memo", [&] { EXPECT_FALSE(db->RestoreMemo(1, memo)); }, "select * from ZQ_MEMO;"},
        {"latest", [&] { db->LoadLatest(types, contents); }, "select type, content from data_loc_latest"},
        {"patterns", [&] { db->LoadPatterns(patterns); }, "select classname, location from sys_loc_pattern"},
        {"favorites", [&] { EXPECT_TRUE(db->FindFavorites(L"x").empty()); }, "from data_loc_favorite"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.read();
        const std::string log = LogText();
        EXPECT_NE(log.find("database is locked; statement: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.statement), std::string::npos) << log;
        SetLogPath(L"");
        kelo_test::WriteFileBytes(dir.Sub("kelo.log"), "");
        SetLogPath(dir.Win("kelo.log"));
    }
    // One wait of the responsive thread's, not one per read (generous for a busy machine).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CSqliteHelper::kBusyTimeoutMs / 2));
    // A default-made id belongs to no running thread, so no thread is responsive any more. The
    // setting is static and would otherwise carry over into later tests.
    CSqliteHelper::SetResponsiveThread(std::thread::id());
    ASSERT_TRUE(other.Rollback());
    // The lock gone, everything reads again.
    EXPECT_EQ(db->CountMemos(), 1);
    EXPECT_TRUE(db->RestoreMemo(1, memo));
    EXPECT_EQ(memo.text, L"kept");
}

// A reader told apart the end of its rows from a step that failed.
TEST_F(LoggedLocalDbTest, AFailedStepIsNoEndOfRows)
{
    // abs() of the smallest integer overflows: the row fails when it is stepped to.
    StatementHolder stmt = db->Access().Prepare("select 1 union all select abs(-9223372036854775807 - 1)");
    ASSERT_TRUE(stmt);
    bool failed = false;
    // The first half of the union delivers its row before the second half is evaluated, so the
    // failure comes in the middle of the rows.
    EXPECT_TRUE(CSqliteHelper::StepRow(*stmt, &failed));
    // StepRow returns false both at the end and on an error. Only the flag tells a caller that the
    // rows it has are incomplete.
    EXPECT_FALSE(CSqliteHelper::StepRow(*stmt, &failed));
    EXPECT_TRUE(failed);
    EXPECT_NE(LogText().find("integer overflow; statement: select 1 union all"), std::string::npos);
    StatementHolder done = db->Access().Prepare("select 1");
    // Cleared, so that the value checked below belongs to this statement and not to the one that
    // overflowed.
    failed = false;
    EXPECT_TRUE(CSqliteHelper::StepRow(*done, &failed));
    EXPECT_FALSE(CSqliteHelper::StepRow(*done, &failed));
    EXPECT_FALSE(failed);
}

// The browser list is replaced whole or not at all: a write that fails half way
// keeps the list that was there.
TEST_F(LoggedLocalDbTest, ABrowserListThatCannotBeWrittenWholeKeepsTheOldOne)
{
    const std::wstring names[] = {L"a", L"b", L"c"};
    const std::wstring paths[] = {L"/a", L"/b", L"/c"};
    ASSERT_TRUE(db->SaveBrowsers(L"/a", paths, names, 3));
    // Makes only the insert of the name "bad" fail. RAISE(ABORT) undoes that one statement and
    // leaves an open transaction open, so the rest of the list has to be rolled back by
    // SaveBrowsers.
    ASSERT_TRUE(db->Access().Exec("create trigger full before insert on data_loc_browser when new.name = 'bad' "
                                  "begin select raise(abort, 'database or disk is full'); end"));
    const std::wstring newNames[] = {L"x", L"bad"};
    const std::wstring newPaths[] = {L"/x", L"/bad"};
    // "bad" comes last: by then the old rows are deleted and "x" is inserted, so without a
    // rollback the table would hold half of the new list.
    EXPECT_FALSE(db->SaveBrowsers(L"/x", newPaths, newNames, 2));
    std::wstring defaultPath;
    std::wstring outNames[12];
    std::wstring outPaths[12];
    int count = 12;
    db->LoadBrowsers(defaultPath, outNames, outPaths, count);
    EXPECT_EQ(defaultPath, L"/a");
    // Fatal, because the next line looks at the third entry.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(outNames[2], L"c");
    EXPECT_NE(LogText().find("database or disk is full; statement: insert into data_loc_browser"), std::string::npos);
    // And the connection is out of the transaction again.
    EXPECT_TRUE(db->AddLatest(10, L"after"));
    // Autocommit is on only outside a transaction. AddLatest alone would not prove that, since an
    // insert also succeeds inside one that was left open.
    EXPECT_TRUE(sqlite3_get_autocommit(db->Access().Connection()) != 0);
}

// ---- a database that could not be opened -----------------------------------------------

TEST(LocalDbClosedTest, EveryOperationIsQuiet)
{
    kelo_test::TempDir dir;
    // SQLite creates a missing file but not missing folders, so this path cannot be opened.
    CLocalDb db(dir.Win("missing/folder/kelolocal.sqlite"));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(db.IsFirstSetup());
    db.MarkSetupDone();
    std::wstring code = L"X";
    db.SyncProxyCode(code);
    // Arguments that are both input and output keep their value when there is no database, as the
    // "?" and "kept" do further down.
    EXPECT_EQ(code, L"X");
    EXPECT_FALSE(db.AddLatest(10, L"x"));
    std::vector<int> types;
    std::vector<std::wstring> contents;
    db.LoadLatest(types, contents);
    EXPECT_TRUE(contents.empty());
    db.ClearLatest();
    db.ClearFavorites();
    EXPECT_FALSE(db.InsertFavorites({FavoriteRecord{}}));
    EXPECT_TRUE(db.FindFavorites(L"").empty());
    std::map<std::wstring, std::wstring> patterns;
    db.LoadPatterns(patterns);
    EXPECT_TRUE(patterns.empty());
    std::map<std::string, std::string> fields = {{"posForm", "?"}};
    db.LoadPatternFields(fields, L"Chrome");
    EXPECT_EQ(fields["posForm"], "?");
    db.SaveMemo(L"x", 1, 1, 2, 2, "a", false, false);
    db.SaveMemoWindow(MemoRecord{"a", 1, 1, 2, 2, false, false, L"x"});
    EXPECT_EQ(db.CountMemos(), 0);
    MemoRecord memo;
    EXPECT_FALSE(db.RestoreMemo(1, memo));
    db.DeleteMemo("a");
    std::wstring defaultPath = L"kept";
    int count = 3;
    db.LoadBrowsers(defaultPath, nullptr, nullptr, count);
    EXPECT_EQ(defaultPath, L"kept");
    db.SaveBrowsers(L"x", nullptr, nullptr, 0);
    db.SetDefaultBrowserPos(L"x");
    // None of the calls made the folder or the file on the side.
    EXPECT_FALSE(kelo_test::FileExists(dir.Sub("missing/folder/kelolocal.sqlite")));
}

TEST(LocalDbPathTest, OpensAPathInTheProgramsOwnForm)
{
    kelo_test::TempDir dir;
    // The folder has a capital letter and the path given to CLocalDb does not. On a file system
    // that tells them apart, the path only opens if its parts are matched without regard to case.
    kelo_test::MakeDirs(dir.Sub("Tarnel/data"));
    // Lower-cased by the placeholder expansion, with backslashes.
    std::wstring path = dir.Win("tarnel\\data\\kelolocal.sqlite");
    {
        // The inner block ends the object before the file is looked for.
        CLocalDb db(path);
        EXPECT_TRUE(db.IsOpen());
    }
    // Found under the folder's real spelling, so the new database was made there and not in a
    // second, lower-case folder.
    EXPECT_TRUE(kelo_test::FileExists(dir.Sub("Tarnel/data/kelolocal.sqlite")));
}

TEST(LocalDbPathTest, APathThatMapsToNothingStaysClosed)
{
    // The object lives only for this expression; what counts is that the constructor returns
    // normally and leaves it closed.
    EXPECT_FALSE(CLocalDb(L"Q:\\no such drive\\kelolocal.sqlite").IsOpen());
    EXPECT_FALSE(CLocalDb(L"").IsOpen());
}

}  // namespace
