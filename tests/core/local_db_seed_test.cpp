// The seed database that the build makes from data/kelolocal.sql.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/local_db.h"
#include "tests/support/temp_dir.h"

#ifndef KELO_SEED_DATABASE
// Used only when the build defines no KELO_SEED_DATABASE of its own. KELO_BINARY_DIR has to be a
// string literal, because the two parts are joined by the compiler.
#define KELO_SEED_DATABASE KELO_BINARY_DIR "/bin/data/kelolocal.sqlite"
#endif

namespace {

// Gives each test its own copy of the built database. Unlike LocalDbFixture it runs no schema, so
// what the tests find is what the build put into the file.
class SeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string seed = kelo_test::ReadFileBytes(KELO_SEED_DATABASE);
        ASSERT_FALSE(seed.empty()) << "the build did not make " << KELO_SEED_DATABASE;
        // The tests write (AddLatest, MarkSetupDone), so they work on a copy. In the built file
        // itself a setup row would stay behind, and the next run would no longer find a fresh
        // database.
        ASSERT_TRUE(kelo_test::WriteFileBytes(dir.Sub("kelolocal.sqlite"), seed));
        db = std::make_unique<CLocalDb>(dir.Win("kelolocal.sqlite"));
        ASSERT_TRUE(db->IsOpen());
    }

    // Runs one statement and returns one column of its rows as text, the column counted from 0. A
    // statement that does not prepare is recorded as a failure and gives an empty list. EXPECT is
    // needed here because a fatal ASSERT can only be used in a function that returns void.
    std::vector<std::string> Column(const std::string& sql, int column = 0)
    {
        std::vector<std::string> values;
        StatementHolder stmt = db->Access().Prepare(sql);
        EXPECT_NE(stmt, nullptr) << sql;
        while (stmt && CSqliteHelper::StepRow(*stmt)) {
            values.push_back(CSqliteHelper::ColumnText(column, *stmt));
        }
        return values;
    }

    // Declared before db and therefore destroyed after it: the database object goes first, while
    // its folder object still exists.
    kelo_test::TempDir dir;
    std::unique_ptr<CLocalDb> db;
};

TEST_F(SeedTest, EveryTableWithItsColumns)
{
    // Columns are compared as vectors, so their order counts as well as their names. SQLite makes
    // sqlite_sequence itself as soon as a table is declared with AUTOINCREMENT. A table that is
    // not listed here does not fail the test.
    const std::map<std::string, std::vector<std::string>> tables = {
        {"data_loc_favorite",
         {"id", "pid", "title", "url", "add_date", "last_modify_date", "last_visit_date", "reserved"}},
        {"sys_loc_Pattern",
         {"id", "browser", "classname", "location", "posform", "refreshtime", "attr_url", "attr_name", "attr_icopos",
          "attr_favindex", "attr_lovefav", "attr_adddate", "attr_lastmodify", "attr_lastvisit", "detail"}},
        {"data_loc_latest", {"id", "type", "content", "datetime"}},
        {"data_loc_browser", {"id", "name", "pos", "isdefault"}},
        {"ZQ_MEMO",
         {"ZQ_ID", "ZQ_RECT_LEFT", "ZQ_RECT_TOP", "ZQ_RECT_RIGHT", "ZQ_RECT_BOTTOM", "ZQ_BOOL_HEAD", "ZQ_BOOL_SET",
          "ZQ_SAVE_TEXT"}},
        {"sys_loc_setup", {"isSetup"}},
        {"sys_loc_proxycode", {"proxyCode"}},
        {"sqlite_sequence", {"name", "seq"}},
    };
    for (const auto& [table, columns] : tables) {
        SCOPED_TRACE(table);
        // Field 1 of table_info is the column name (field 0 is its number). A missing table gives
        // no rows rather than an error, so it shows up as an empty list here.
        EXPECT_EQ(Column("pragma table_info(" + table + ")", 1), columns);
    }
    EXPECT_EQ(Column("select name from sqlite_master where type = 'view'"), std::vector<std::string>{"view1"});
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(Column("pragma table_info(view1)", 1), (std::vector<std::string>{"browser", "posform"}));

    // Shipped empty, apart from the patterns.
    for (const char* table : {"data_loc_favorite", "data_loc_latest", "data_loc_browser", "ZQ_MEMO",
                              "sys_loc_setup", "sys_loc_proxycode"}) {
        EXPECT_EQ(db->Access().GetTableRowCount(std::string("select * from ") + table), 0) << table;
    }
    // The rowid aliases number new rows by themselves.
    EXPECT_TRUE(db->AddLatest(10, L"x"));
    // An empty table's first row gets rowid 1. The id column shows that number only if it is
    // declared INTEGER PRIMARY KEY, which makes it another name for the rowid.
    EXPECT_EQ(db->Access().GetTableCell(1, "select id from data_loc_latest", 2), "1");
}

TEST_F(SeedTest, FreshProgramCopyAsksForTheSetupReport)
{
    // The order matters: the seed has no setup row, so the first question is answered with true,
    // and the row added by MarkSetupDone turns the answer to false.
    EXPECT_TRUE(db->IsFirstSetup());
    db->MarkSetupDone();
    EXPECT_FALSE(db->IsFirstSetup());
    std::wstring code;
    db->SyncProxyCode(code);
    EXPECT_EQ(code, L"");
}

TEST_F(SeedTest, ImportersAndTheirLinuxLocations)
{
    std::map<std::wstring, std::wstring> patterns;
    db->LoadPatterns(patterns);
    // Asserted before the lookups, because operator[] adds a missing key with an empty value and
    // would so change the size.
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(patterns[L"CIEFav"], L"");
    // Three alternatives in one string, parted by semicolons. "%desktop%\.." is the parent of the
    // desktop folder. The comparison is exact, so a reordered list fails too.
    EXPECT_EQ(patterns[L"CFirefoxFav"],
              L"%desktop%\\..\\.mozilla\\firefox\\*\\places.sqlite;"
              L"%appdata%\\mozilla\\firefox\\*\\places.sqlite;"
              L"%desktop%\\..\\snap\\firefox\\common\\.mozilla\\firefox\\*\\places.sqlite");
    EXPECT_EQ(patterns[L"CChromeFav"],
              L"%appdata%\\google-chrome\\Default\\Bookmarks;%appdata%\\chromium\\Default\\Bookmarks");
}

// The ten fields of a favourites reader, filled for each browser.
std::map<std::string, std::string> ReaderFields()
{
    // The "?" marks a field that LoadPatternFields has not written. Without it, a field stored as
    // empty could not be told from one that was skipped.
    return {{"posForm", "?"},       {"ATTR_URL", "?"},      {"ATTR_NAME", "?"},      {"ATTR_ICOPOS", "?"},
            {"ATTR_FAVINDEX", "?"}, {"ATTR_LOVEFAV", "?"},  {"ATTR_ADDDATE", "?"},   {"ATTR_LASTMODIFY", "?"},
            {"ATTR_LASTVISIT", "?"}, {"detail", "?"}};
}

TEST_F(SeedTest, ChromeFieldsDescribeTheBookmarksFile)
{
    std::map<std::string, std::string> fields = ReaderFields();
    db->LoadPatternFields(fields, L"Chrome");
    // The whole maps are compared, so a remaining "?" or an additional key fails as well. The
    // posForm value is the path of keys that leads to the bookmark bar's entries in Chrome's JSON
    // file.
    const std::map<std::string, std::string> expected = {
        {"posForm", "roots.bookmark_bar.children"}, {"ATTR_URL", "url"},     {"ATTR_NAME", "name"},
        {"ATTR_ICOPOS", ""},                        {"ATTR_FAVINDEX", "id"}, {"ATTR_LOVEFAV", ""},
        {"ATTR_ADDDATE", "date_added"},             {"ATTR_LASTMODIFY", "date_modified"},
        {"ATTR_LASTVISIT", ""},                     {"detail", ""}};
    EXPECT_EQ(fields, expected);

    // Filled with "?" again, so that no value of the Chrome row can pass for one of the IE row.
    fields = ReaderFields();
    db->LoadPatternFields(fields, L"IE");
    for (const auto& [name, value] : fields) {
        EXPECT_EQ(value, "") << name;
    }
}

// The Firefox fields, run as the SQLite reader runs them against a profile's
// places.sqlite: the view goes to the reading connection's temporary schema.
TEST_F(SeedTest, FirefoxFieldsReadAPlacesDatabaseWithoutChangingIt)
{
    std::map<std::string, std::string> fields = ReaderFields();
    db->LoadPatternFields(fields, L"Firefox");
    // The part after the "@" is the name of the view that the detail statement creates; it is cut
    // off further down to get the table to read from.
    EXPECT_EQ(fields["posForm"], "@moz_view");
    EXPECT_EQ(fields["ATTR_URL"], "url");
    EXPECT_EQ(fields["ATTR_NAME"], "title");
    EXPECT_EQ(fields["ATTR_FAVINDEX"], "position");
    EXPECT_EQ(fields["ATTR_ADDDATE"], "dateAdded");
    EXPECT_EQ(fields["ATTR_LASTMODIFY"], "lastModified");
    EXPECT_EQ(fields["ATTR_LASTVISIT"], "lastVisit");
    EXPECT_EQ(fields["ATTR_ICOPOS"], "");
    EXPECT_EQ(fields["ATTR_LOVEFAV"], "");
    // Compared to the byte, including the CR LF line ends and the space at the end.
    EXPECT_EQ(fields["detail"],
              "create temp view moz_view as\r\n"
              "select b.id, p.url, b.title, b.parent, b.position, b.dateAdded, b.lastModified, "
              "p.last_visit_date as lastVisit\r\n"
              "    from moz_bookmarks b left join moz_places p on b.fk = p.id ");

    CSqliteHelper places;
    ASSERT_TRUE(places.Open(dir.Sub("places.sqlite")));
    // A small places.sqlite with the two tables the view joins. Folder 10 has no fk, so the left
    // join gives it a NULL url; bookmark 11 points to place 1. The three long times are in
    // microseconds, as Firefox keeps them.
    ASSERT_TRUE(places.Exec(
        "create table moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
        " last_visit_date INTEGER);"
        "create table moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER,"
        " position INTEGER, title LONGVARCHAR, dateAdded INTEGER, lastModified INTEGER);"
        "insert into moz_places values (1, 'https://example.org/', 'Example', 1700000000000000);"
        "insert into moz_bookmarks values (10, 2, NULL, 1, 0, 'A folder', 1, 2);"
        "insert into moz_bookmarks values (11, 1, 1, 10, 3, 'Example bookmark', 1600000000000000,"
        " 1650000000000000);"));
    // All the schema's statements joined into one string, to be compared after the runs. A view
    // created in the file itself would add its text here.
    const std::string schemaBefore = places.GetTableCell(1, "select group_concat(sql) from sqlite_master", 2);

    // Run twice: the view is made afresh by every connection that reads.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // A new connection for each run. A temporary view ends with its connection, so the second
        // create succeeds; a view left in the file would make it fail with a name already in use.
        CSqliteHelper reader;
        ASSERT_TRUE(reader.Open(dir.Sub("places.sqlite")));
        ASSERT_TRUE(reader.Exec(fields["detail"]));
        const std::string table = fields["posForm"].substr(1);
        std::vector<std::string> columns;
        {
            // table_info lists the columns of a view as it does those of a table. The inner block
            // finalizes the statement before the next one is prepared.
            StatementHolder info = reader.Prepare("pragma table_info(" + table + ")");
            ASSERT_NE(info, nullptr);
            while (CSqliteHelper::StepRow(*info)) {
                columns.push_back(CSqliteHelper::ColumnText(1, *info));
            }
        }
        // ATTR_ICOPOS and ATTR_LOVEFAV are left out, being empty for Firefox and so naming no
        // column.
        for (const char* name : {"ATTR_URL", "ATTR_NAME", "ATTR_FAVINDEX", "ATTR_ADDDATE", "ATTR_LASTMODIFY",
                                 "ATTR_LASTVISIT"}) {
            EXPECT_NE(std::find(columns.begin(), columns.end(), fields[name]), columns.end()) << name;
        }
        // Becomes "select url,title,dateAdded,lastVisit from moz_view where url is not null". The
        // condition drops folder 10, so of the two bookmark rows only number 11 remains.
        const std::string select = "select " + fields["ATTR_URL"] + "," + fields["ATTR_NAME"] + "," +
                                   fields["ATTR_ADDDATE"] + "," + fields["ATTR_LASTVISIT"] + " from " + table +
                                   " where " + fields["ATTR_URL"] + " is not null";
        StatementHolder rows = reader.Prepare(select);
        ASSERT_NE(rows, nullptr);
        ASSERT_TRUE(CSqliteHelper::StepRow(*rows));
        EXPECT_EQ(CSqliteHelper::ColumnText(0, *rows), "https://example.org/");
        // The title comes from the bookmark, not from the place, whose title is "Example".
        // Likewise the date added is the bookmark's, and the last visit is the place's.
        EXPECT_EQ(CSqliteHelper::ColumnText(1, *rows), "Example bookmark");
        EXPECT_EQ(CSqliteHelper::ColumnInt64(2, *rows), 1600000000000000LL);
        EXPECT_EQ(CSqliteHelper::ColumnInt64(3, *rows), 1700000000000000LL);
        EXPECT_FALSE(CSqliteHelper::StepRow(*rows));
    }
    EXPECT_EQ(places.GetTableCell(1, "select group_concat(sql) from sqlite_master", 2), schemaBefore);
}

}  // namespace
