/*
 * Checks how the local SQLite database stores and searches browser favorites, how it reads the
 * browser pattern table, and how CopyMapKeys orders its output. The database tests build records
 * or run raw SQL through db->Access(), call the method under test, then compare what a search or a
 * row count gives back. Failures are provoked inside SQLite itself, by a trigger that refuses one
 * title or by a dropped table. Two tests run writer threads on the fixture's shared connection,
 * since a write there must survive an import going on at the same time.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/local_db.h"
#include "tests/core/local_db_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class FavoritesTest : public LocalDbFixture {
protected:
    // Sets no dates, so a test that compares them has to fill them in itself, as
    // RecordsKeepTitleUrlAndDates does.
    static FavoriteRecord Record(const std::wstring& title, const std::wstring& url = L"http://example.com/")
    {
        FavoriteRecord record;
        record.browser = L"Chrome";
        record.title = title;
        record.url = url;
        return record;
    }

    // Keeps the order of the records, so a comparison with a list of titles checks the order of
    // the result as well as its content.
    static std::vector<std::wstring> Titles(const std::vector<FavoriteRecord>& records)
    {
        std::vector<std::wstring> titles;
        for (const FavoriteRecord& r : records) {
            titles.push_back(r.title);
        }
        return titles;
    }
};

TEST_F(FavoritesTest, FindByTitleText)
{
    // "a_b" and "axb" differ just where the wildcard stands, and the other titles hold characters
    // that SQL or LIKE treats specially, or text outside ASCII. The order matters: a case that
    // expects all titles expects them in this order.
    const std::vector<std::wstring> titles = {
        L"It's mine", L"100% pure", L"a_b", L"axb", L"Hello World", L"\x4E2D\x6587\x6807\x9898", L"say \"hi\"",
    };
    std::vector<FavoriteRecord> records;
    for (const std::wstring& t : titles) {
        records.push_back(Record(t));
    }
    ASSERT_TRUE(db->InsertFavorites(records));

    struct Case {
        std::wstring text;
        std::vector<std::wstring> found;
    };
    // The text is matched anywhere in the title, with LIKE wildcards left active: "100%" finds
    // "100% pure" because the title contains "100" followed by anything. Quotes in the text must
    // stay part of the searched value, so the last two cases find nothing instead of changing the
    // statement.
    const std::vector<Case> cases = {
        {L"'", {L"It's mine"}},
        {L"It's", {L"It's mine"}},
        {L"\"hi\"", {L"say \"hi\""}},
        {L"%", titles},                                   // a wildcard: matches anything
        {L"100%", {L"100% pure"}},
        {L"a_b", {L"a_b", L"axb"}},                       // "_" matches one character
        {L"_", titles},
        {L"hello", {L"Hello World"}},                     // ASCII letters in either case
        {L"WORLD", {L"Hello World"}},
        {L"\x4E2D\x6587", {L"\x4E2D\x6587\x6807\x9898"}},
        {L"", titles},
        {L"nothing like it", {}},
        {L"'; delete from data_loc_favorite; --", {}},
        {L"' or '1'='1", {}},
    };
    for (const Case& c : cases) {
        // Cuts each wide character down to one byte, which garbles the Chinese case; that is
        // harmless, as the string is just a label in failure messages.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(Titles(db->FindFavorites(c.text)), c.found);
    }
    // Still the full count after every search, so the text holding a delete statement removed no
    // row.
    EXPECT_EQ(Count("data_loc_favorite"), static_cast<int>(titles.size()));
}

TEST_F(FavoritesTest, RecordsKeepTitleUrlAndDates)
{
    // The emoji lies above U+FFFF and the URL holds single quotes, so both the text conversion and
    // the passing of values to SQL are put to the test.
    FavoriteRecord record = Record(L"Emoji \U0001F600 title", L"https://example.org/a?b=c&d='e'");
    // Far beyond 32 bits, so the value comes back equal only if it stays 64 bits wide both when
    // written and when read.
    record.addDate = 13245678901234567LL;  // a browser's microseconds since 1601
    record.lastModifyDate = 1425719101;
    record.lastVisitDate = 0;
    ASSERT_TRUE(db->InsertFavorites({record}));

    const std::vector<FavoriteRecord> found = db->FindFavorites(L"Emoji");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, record.title);
    EXPECT_EQ(found[0].url, record.url);
    EXPECT_EQ(found[0].addDate, record.addDate);
    EXPECT_EQ(found[0].lastModifyDate, record.lastModifyDate);
    EXPECT_EQ(found[0].lastVisitDate, 0);
}

TEST_F(FavoritesTest, ImportKeepsListOrderAndClearEmptiesTheTable)
{
    std::vector<FavoriteRecord> records;
    for (int i = 0; i < 100; ++i) {
        records.push_back(Record(L"t" + std::to_wstring(i)));
    }
    ASSERT_TRUE(db->InsertFavorites(records));
    // An empty list counts as success and adds nothing: the search below still finds exactly 100.
    ASSERT_TRUE(db->InsertFavorites({}));
    const std::vector<FavoriteRecord> found = db->FindFavorites(L"t");
    ASSERT_EQ(found.size(), 100u);
    EXPECT_EQ(found.front().title, L"t0");
    EXPECT_EQ(found.back().title, L"t99");

    db->ClearFavorites();
    EXPECT_EQ(Count("data_loc_favorite"), 0);
}

TEST_F(FavoritesTest, AFailedImportStoresNothingAndTheNextOneWorks)
{
    // raise(abort) undoes just the statement that failed and leaves a surrounding transaction
    // open, so rows inserted by earlier statements vanish only if the import rolls back.
    ASSERT_TRUE(db->Access().Exec(
        "create trigger refuse before insert on data_loc_favorite when new.title = 'bad'"
        " begin select raise(abort, 'refused'); end;"));
    // Written before the import starts, so undoing the import must not take this row along.
    ASSERT_TRUE(db->AddLatest(10, L"before"));
    EXPECT_FALSE(db->InsertFavorites({Record(L"one"), Record(L"bad"), Record(L"three")}));
    EXPECT_EQ(Count("data_loc_favorite"), 0);
    EXPECT_EQ(Count("data_loc_latest"), 1);

    // The trigger is still in place but no title here is 'bad'. Success shows that the refused
    // import left no transaction behind to block this one.
    ASSERT_TRUE(db->InsertFavorites({Record(L"one"), Record(L"two")}));
    EXPECT_EQ(Count("data_loc_favorite"), 2);
}

TEST_F(FavoritesTest, ImportWithoutTheTableStoresNothing)
{
    ASSERT_TRUE(db->Access().Exec("drop table data_loc_favorite"));
    EXPECT_FALSE(db->InsertFavorites({Record(L"one")}));
    EXPECT_TRUE(db->FindFavorites(L"one").empty());
    // Gives no result to check; the write that follows shows that the connection still works after
    // three calls on a missing table.
    db->ClearFavorites();
    EXPECT_TRUE(db->AddLatest(10, L"still writable"));
}

// Other threads keep writing on the shared connection while imports run: none
// of their rows may be lost, whether an import succeeds or is refused.
TEST_F(FavoritesTest, WritesOfOtherThreadsDuringImportsAreKept)
{
    ASSERT_TRUE(db->Access().Exec(
        "create trigger refuse before insert on data_loc_favorite when new.title = 'bad'"
        " begin select raise(abort, 'refused'); end;"));
    std::vector<FavoriteRecord> good;
    for (int i = 0; i < 2000; ++i) {
        good.push_back(Record(L"good " + std::to_wstring(i)));
    }
    // The bad title comes last, so 2000 acceptable rows precede it and all of them have to be
    // undone.
    std::vector<FavoriteRecord> refused = good;
    refused.push_back(Record(L"bad"));

    std::atomic<bool> importing{true};
    std::atomic<int> latestWritten{0};
    std::atomic<int> latestFailed{0};
    std::thread writerA([&] {
        // Runs on past the imports until 50 writes have succeeded, so the final count is never
        // compared with a mere handful of rows. The number in the text advances only on success.
        while (importing.load() || latestWritten.load() < 50) {
            if (db->AddLatest(10, L"input " + std::to_wstring(latestWritten.load()))) {
                ++latestWritten;
            } else {
                ++latestFailed;
            }
        }
    });
    std::thread writerB([&] {
        const std::wstring paths[] = {L"/usr/bin/firefox"};
        const std::wstring names[] = {L"firefox"};
        // Saves the same two browsers over and over; the table must end with 2 rows however many
        // rounds run, so a save may not pile rows onto those of the one before.
        while (importing.load()) {
            db->SaveBrowsers(L"/usr/bin/chromium", paths, names, 1);
        }
    });
    int imported = 0;
    // Even rounds import the good list and odd rounds the refused one: three successes of 2000
    // rows make 6000 expected favorites.
    for (int round = 0; round < 6; ++round) {
        const bool ok = db->InsertFavorites(round % 2 == 0 ? good : refused);
        EXPECT_EQ(ok, round % 2 == 0);
        imported += ok ? static_cast<int>(good.size()) : 0;
    }
    // Must come before the joins, since both writers loop for as long as this is true.
    importing = false;
    writerA.join();
    writerB.join();

    EXPECT_EQ(latestFailed.load(), 0);
    // A row swept away by the rollback of a refused import would make the count smaller than the
    // number of reported successes.
    EXPECT_EQ(Count("data_loc_latest"), latestWritten.load());
    EXPECT_EQ(Count("data_loc_favorite"), imported);
    EXPECT_EQ(Count("data_loc_browser"), 2);
}

// While an import holds its connection's write lock, a write on the shared
// connection at a moment when another thread is reading on it cannot wait in
// SQLite's busy handler (that could deadlock) and fails at once; it must wait
// for the import instead of being dropped.
TEST_F(FavoritesTest, AWriteDuringAnotherThreadsReadWaitsForTheImport)
{
    ASSERT_TRUE(db->AddLatest(10, L"one"));
    ASSERT_TRUE(db->AddLatest(10, L"two"));

    // The import: another connection to the file holding the write lock.
    sqlite3* import = nullptr;
    ASSERT_EQ(sqlite3_open(dir.Sub("kelolocal.sqlite").c_str(), &import), SQLITE_OK);
    // As every connection of the program, the import waits for a lock instead of failing.
    sqlite3_busy_timeout(import, CSqliteHelper::kBusyTimeoutMs);
    // "immediate" takes the write lock at once, not at the first insert, so the lock is certainly
    // held before the writer thread starts.
    ASSERT_EQ(sqlite3_exec(import, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(import, "insert into data_loc_favorite (title) values ('imported')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);

    // A reader on the shared connection, standing on its first row.
    StatementHolder reader = db->Access().Prepare("select content from data_loc_latest");
    ASSERT_TRUE(reader);
    // Stepping once without finishing keeps the statement active, and with it the read on the
    // shared connection, until the reset below.
    ASSERT_TRUE(CSqliteHelper::StepRow(*reader));

    std::atomic<bool> written{false};
    std::thread writer([&] { written = db->AddLatest(10, L"during the import"); });
    // Give the writer time to meet the lock (the result does not depend on it).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The read ends before the commit because, with a rollback journal, SQLite cannot complete a
    // commit while another connection is still reading the file.
    reader.reset();
    EXPECT_EQ(sqlite3_exec(import, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    // The commit has released the lock the writer waits for; joining here makes its result final
    // before it is checked.
    writer.join();
    sqlite3_close(import);

    EXPECT_TRUE(written.load());
    EXPECT_EQ(Count("data_loc_latest"), 3);
    EXPECT_EQ(Count("data_loc_favorite"), 1);
}

TEST_F(FavoritesTest, PatternsByClassName)
{
    // Rows 2 and 3 share a class name, and the lower id wins: "first" stays and "second" is
    // ignored. A NULL location reads as an empty string, just like the stored empty one of row 4.
    ASSERT_TRUE(db->Access().Exec(
        "insert into sys_loc_Pattern (id, browser, classname, location) values (1, 'IE', 'CIEFav', NULL);"
        "insert into sys_loc_Pattern (id, browser, classname, location) values (2, 'Chrome', 'CChromeFav', 'first');"
        "insert into sys_loc_Pattern (id, browser, classname, location) values (3, 'Other', 'CChromeFav', 'second');"
        "insert into sys_loc_Pattern (id, browser, classname, location) values (4, 'Firefox', 'CFirefoxFav', '');"));
    std::map<std::wstring, std::wstring> patterns;
    db->LoadPatterns(patterns);
    const std::map<std::wstring, std::wstring> expected = {
        {L"CChromeFav", L"first"}, {L"CFirefoxFav", L""}, {L"CIEFav", L""}};
    EXPECT_EQ(patterns, expected);
}

TEST_F(FavoritesTest, PatternFieldsOfOneBrowser)
{
    ASSERT_TRUE(db->Access().Exec(
        "insert into sys_loc_Pattern (id, browser, classname, posform, attr_url, attr_name, attr_favindex)"
        " values (1, 'Chrome', 'CChromeFav', 'roots.bookmark_bar.children', 'url', 'name', 'id');"
        "insert into sys_loc_Pattern (id, browser, classname, posform, attr_url) values (2, 'Dup', 'X', 'p1', 'u1');"
        "insert into sys_loc_Pattern (id, browser, classname, posform, attr_url) values (3, 'Dup', 'X', 'p2', 'u2');"));
    // The keys name the columns to select, and "?" marks a value the call has not touched. That
    // tells an untouched field from a NULL column, which comes back empty as ATTR_LASTVISIT does
    // for Chrome.
    const std::map<std::string, std::string> blank = {
        {"posForm", "?"}, {"ATTR_URL", "?"}, {"ATTR_NAME", "?"}, {"ATTR_FAVINDEX", "?"}, {"ATTR_LASTVISIT", "?"}};

    std::map<std::string, std::string> fields = blank;
    db->LoadPatternFields(fields, L"Chrome");
    const std::map<std::string, std::string> chrome = {{"posForm", "roots.bookmark_bar.children"},
                                                       {"ATTR_URL", "url"},
                                                       {"ATTR_NAME", "name"},
                                                       {"ATTR_FAVINDEX", "id"},
                                                       {"ATTR_LASTVISIT", ""}};
    EXPECT_EQ(fields, chrome);

    fields = blank;
    db->LoadPatternFields(fields, L"Dup");  // the last row's values stay
    EXPECT_EQ(fields["posForm"], "p2");
    EXPECT_EQ(fields["ATTR_URL"], "u2");

    // With no matching row the map keeps its "?" values instead of being blanked. The quoted text
    // is compared as a plain browser name, so it matches none.
    for (const wchar_t* browser : {L"", L"Nobody", L"Chrome' or '1'='1"}) {
        fields = blank;
        db->LoadPatternFields(fields, browser);
        EXPECT_EQ(fields, blank);
    }
    // One unknown key spoils the whole select, so even the valid posForm stays unread.
    fields = blank;
    fields["no_such_column"] = "?";
    db->LoadPatternFields(fields, L"Chrome");  // the select cannot be prepared
    EXPECT_EQ(fields["posForm"], "?");
}

TEST(CopyMapKeysTest, SmallestKeyLandsInTheLastSlot)
{
    // The limit picks the smallest keys, which are then laid out backwards: with 2, "a" and "b"
    // are taken and come out as "b", "a". A limit above the map's size gives just the 4 keys, and
    // each call replaces what the vector held.
    const std::map<std::string, int> map = {{"b", 0}, {"a", 0}, {"d", 0}, {"c", 0}};
    std::vector<std::string> out;
    CopyMapKeys(10, map, out);
    EXPECT_EQ(out, (std::vector<std::string>{"d", "c", "b", "a"}));
    CopyMapKeys(2, map, out);
    EXPECT_EQ(out, (std::vector<std::string>{"b", "a"}));
    CopyMapKeys(0, map, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
