/*
 * Exercises the SQLite wrapper on real database files in a temporary folder, from opening and
 * preparing to binding, stepping and reading cells. The fixture opens one database and creates the
 * table t, and the tests write through the wrapper and read the result back through it. Some calls
 * go straight to the sqlite3 library to check state the wrapper does not report itself. The last
 * two tests open a second connection on the same file to create lock conflicts. Two tests change
 * process-wide settings, the library's threading mode and the responsive thread, and must put them
 * back before they end.
 */
#include "core/sqlite_helper.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with an empty table t
// and no rows left over from another.
class SqliteHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Open(dir.Sub("test.sqlite")));
        ASSERT_TRUE(db.Exec("create table t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)"));
    }

    // Every statement of an operation must be finalized when it returns.
    void ExpectNoOpenStatement() { EXPECT_EQ(sqlite3_next_stmt(db.Connection(), nullptr), nullptr); }

    // Declared before db on purpose: members are destroyed in reverse order, so the connection
    // goes away before the folder that holds its file.
    kelo_test::TempDir dir;
    CSqliteHelper db;
};

TEST_F(SqliteHelperTest, OpensSerializedAndCreatesTheFile)
{
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(kelo_test::FileExists(dir.Sub("test.sqlite")));
    // SQLite hands out a connection mutex only in serialized mode, so a non-null pointer proves
    // the mode and not just that the open worked.
    EXPECT_NE(sqlite3_db_mutex(db.Connection()), nullptr);
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.Connection(), nullptr);
    // After Close the calls must fail in an orderly way, with false or no statement, and not reach
    // SQLite with a dead connection.
    EXPECT_FALSE(db.Exec("select 1"));
    EXPECT_EQ(db.Prepare("select 1"), nullptr);
}

TEST_F(SqliteHelperTest, OpenFailsInAMissingFolder)
{
    CSqliteHelper other;
    EXPECT_FALSE(other.Open(dir.Sub("missing/folder/x.sqlite")));
    EXPECT_FALSE(other.IsOpen());
}

// Uses no fixture, because the library may be shut down only while no connection is open, and the
// fixture would hold one.
TEST(SqliteHelperModeTest, RefusesALibraryWithoutConnectionMutexes)
{
    kelo_test::TempDir dir;
    // Reconfigure the library single-threaded, as a build without threading
    // support would be, then restore the default.
    ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
    // SQLite accepts this setting only between shutdown and initialize; on a running library the
    // call returns an error.
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_SINGLETHREAD), SQLITE_OK);
    CSqliteHelper db;
    // The result is only stored here and checked after the default mode is restored, so a wrong
    // result cannot leave later tests with a single-threaded library.
    const bool opened = db.Open(dir.Sub("single.sqlite"));
    // Must come before the second shutdown, whatever Open returned, since no connection may
    // outlive it.
    db.Close();
    ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_SERIALIZED), SQLITE_OK);
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    EXPECT_FALSE(opened);

    // The object that was refused must still be usable once the library is serialized again.
    EXPECT_TRUE(db.Open(dir.Sub("serialized.sqlite")));
}

TEST_F(SqliteHelperTest, PrepareGivesNoneForSqlWithoutAStatement)
{
    // The first three compile without an error but contain no statement, while the last two are
    // errors to SQLite. Prepare answers both kinds with the same null.
    const char* const bad[] = {"", "   ", "-- only a comment", "select * from missing_table", "selec 1"};
    for (const char* sql : bad) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(db.Prepare(sql), nullptr);
    }
    ExpectNoOpenStatement();

    // PrepareOrThrow does tell the two kinds apart: SQL without a statement gives a fixed text, a
    // real error gives SQLite's message with the table's name in it. The holder stays empty either
    // way.
    CSqliteStatement holder;
    try {
        CSqliteHelper::PrepareOrThrow("", holder, db.Connection());
        ADD_FAILURE() << "no error raised";
    } catch (const CSqliteError& e) {
        EXPECT_STREQ(e.what(), "stmt_ is 0");
    }
    try {
        CSqliteHelper::PrepareOrThrow("select * from missing_table", holder, db.Connection());
        ADD_FAILURE() << "no error raised";
    } catch (const CSqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("missing_table"), std::string::npos);
    }
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST_F(SqliteHelperTest, BindTextCountsFromZeroAndKeepsEveryByte)
{
    // The length is given because the text holds a zero byte: 31 bytes, the zero, then 4 more make
    // 36. Without it the string would stop at 31 and the test would no longer cover embedded
    // zeros.
    const std::string name("it's \"quoted\"; drop table t; --\0tail", 36);
    {
        // The inner block releases the insert statement before the select is prepared.
        StatementHolder insert = db.Prepare("insert into t (name, n) values (?, ?)");
        ASSERT_NE(insert, nullptr);
        EXPECT_TRUE(CSqliteHelper::BindText(name, *insert, 0));
        EXPECT_TRUE(CSqliteHelper::BindInt(7, *insert, 1));
        // Two placeholders take the indexes 0 and 1, so 2 is out of range. The refused bind must
        // not disturb the two values already bound, which the select below confirms.
        EXPECT_FALSE(CSqliteHelper::BindInt(8, *insert, 2));
        EXPECT_TRUE(CSqliteHelper::StepReset(*insert));
    }
    StatementHolder select = db.Prepare("select name, n from t");
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(CSqliteHelper::StepRow(*select));
    EXPECT_EQ(CSqliteHelper::ColumnText(0, *select), name);
    EXPECT_EQ(CSqliteHelper::ColumnInt(1, *select), 7);
    EXPECT_FALSE(CSqliteHelper::StepRow(*select));
}

TEST_F(SqliteHelperTest, StepRowOnNoRowsResetsTheStatement)
{
    StatementHolder select = db.Prepare("select name from t");
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(CSqliteHelper::StepRow(*select));
    // A statement stopped in the middle of its rows would count as busy and could keep a read
    // transaction open.
    EXPECT_EQ(sqlite3_stmt_busy(select->Get()), 0);
    // A reset statement runs again from the start.
    ASSERT_TRUE(db.Exec("insert into t (name) values ('a')"));
    EXPECT_TRUE(CSqliteHelper::StepRow(*select));
    EXPECT_EQ(CSqliteHelper::ColumnText(0, *select), "a");
}

TEST_F(SqliteHelperTest, StepResetReportsAFailedWrite)
{
    ASSERT_TRUE(db.Exec("insert into t (id, name) values (1, 'a')"));
    // Preparing succeeds because SQLite finds the duplicate primary key only when the statement
    // runs. The failure therefore has to come out of StepReset.
    StatementHolder insert = db.Prepare("insert into t (id, name) values (1, 'b')");
    ASSERT_NE(insert, nullptr);
    EXPECT_FALSE(CSqliteHelper::StepReset(*insert));
    EXPECT_EQ(db.GetTableRowCount("select * from t"), 1);
}

// SQLite returns a null pointer as the text of a NULL column, from which no std::string may be
// built, so ColumnText has to turn it into an empty one.
TEST_F(SqliteHelperTest, ColumnsOfNullAreEmptyOrZero)
{
    ASSERT_TRUE(db.Exec("insert into t (name, n) values (NULL, NULL)"));
    StatementHolder select = db.Prepare("select name, n from t");
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(CSqliteHelper::StepRow(*select));
    EXPECT_EQ(CSqliteHelper::ColumnText(0, *select), "");
    EXPECT_EQ(CSqliteHelper::ColumnInt(1, *select), 0);
    EXPECT_EQ(CSqliteHelper::ColumnInt64(1, *select), 0);
}

TEST_F(SqliteHelperTest, ExecAndTransactions)
{
    EXPECT_FALSE(db.Exec("insert into missing_table values (1)"));
    EXPECT_FALSE(db.ExecString("not sql"));
    EXPECT_TRUE(db.Begin());
    EXPECT_TRUE(db.Exec("insert into t (name) values ('kept')"));
    EXPECT_TRUE(db.Commit());
    EXPECT_TRUE(db.Begin());
    EXPECT_TRUE(db.Exec("insert into t (name) values ('dropped')"));
    EXPECT_TRUE(db.Rollback());
    EXPECT_EQ(db.GetTableRowCount("select * from t"), 1);
    EXPECT_EQ(db.GetTableCell(1, "select name from t", 2), "kept");
    // The rollback already ended the transaction, and SQLite reports a commit without one as an
    // error.
    EXPECT_FALSE(db.Commit());
}

TEST_F(SqliteHelperTest, TableCellsCountRowsFromTheColumnNames)
{
    ASSERT_TRUE(db.Exec("insert into t (name, n) values ('first', 1); insert into t (name, n) values ('last', -5);"
                        "insert into t (name, n) values (NULL, NULL);"));
    // The order by id is needed because the cases below address rows by position.
    const std::string sql = "select name, n from t order by id";
    struct Case {
        int column;
        int row;
        const char* text;
    };
    // Columns and rows both count from 1, and row 1 holds the column names. So {2, 3} is column n
    // of the second data row, -5. With 2 columns and 3 data rows, anything outside columns 1 to 2
    // and rows 1 to 4 gives an empty text, the same as a NULL cell.
    const Case cases[] = {
        {1, 1, "name"}, {2, 1, "n"},  {1, 2, "first"}, {2, 3, "-5"}, {1, 4, ""},  // NULL
        {1, 5, ""},     {3, 2, ""},   {0, 2, ""},      {1, 0, ""},   {-1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        EXPECT_EQ(db.GetTableCell(c.column, sql, c.row), c.text);
    }
    // Row = data rows + 1 is the last data row; + 2 is past the end.
    ASSERT_TRUE(db.Exec("delete from t where name is null"));
    EXPECT_EQ(db.GetTableCell(1, sql, 3), "last");
    EXPECT_EQ(db.GetTableCell(1, sql, 4), "");
    EXPECT_EQ(db.GetTableCell(1, "select broken from", 1), "");
    EXPECT_EQ(db.GetTableRowCount(sql), 2);
    EXPECT_EQ(db.GetTableRowCount("select broken from"), 0);
    ExpectNoOpenStatement();
}

TEST_F(SqliteHelperTest, TableTextIsConvertedToTheAnsiCodePage)
{
    ASSERT_TRUE(db.Exec("insert into t (name) values ('\xE4\xB8\xAD')"));  // U+4E2D in UTF-8
    EXPECT_EQ(db.GetTableText(1, "select name from t", 2), "\xD6\xD0");   // the same in code page 936
    EXPECT_EQ(db.GetTableText(1, "select name from t", 1), "name");
}

TEST_F(SqliteHelperTest, TableIntsReadAsUnsignedDecimals)
{
    struct Case {
        const char* value;
        uint32_t expected;
    };
    // A minus sign wraps modulo 2^32, so -5 becomes 4294967296 - 5 = 0xFFFFFFFB. Reading stops at
    // the first character that is no digit, and text without a leading number gives 0. Too large a
    // value is clamped and not wrapped: 4294967296 gives 0xFFFFFFFF, not 0.
    const Case cases[] = {
        {"42", 42u},
        {"-5", 0xFFFFFFFBu},
        {"  7", 7u},
        {"12abc", 12u},
        {"abc", 0u},
        {"", 0u},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu},
        {"99999999999999999999999", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Empties the table so that row 2 is the value of the current case.
        ASSERT_TRUE(db.Exec("delete from t"));
        StatementHolder insert = db.Prepare("insert into t (name) values (?)");
        ASSERT_NE(insert, nullptr);
        CSqliteHelper::BindText(c.value, *insert, 0);
        ASSERT_TRUE(CSqliteHelper::StepReset(*insert));
        EXPECT_EQ(db.GetTableInt(1, "select name from t", 2), c.expected);
    }
    // The row of the last case is still there, and its n was never set.
    EXPECT_EQ(static_cast<int>(db.GetTableInt(1, "select n from t", 2)), 0);  // NULL
    ASSERT_TRUE(db.Exec("delete from t"));
    EXPECT_EQ(db.GetTableInt(1, "select n from t", 2), 0u);  // no rows
}

TEST_F(SqliteHelperTest, ALargeIntegerRoundTrips)
{
    StatementHolder insert = db.Prepare("insert into t (n) values (?)");
    ASSERT_NE(insert, nullptr);
    // The value is odd and above 2^53, so a detour through a double would change it, and a 32-bit
    // integer would cut it off.
    CSqliteHelper::BindInt64(13245678901234567LL, *insert, 0);
    ASSERT_TRUE(CSqliteHelper::StepReset(*insert));
    StatementHolder select = db.Prepare("select n from t");
    ASSERT_TRUE(CSqliteHelper::StepRow(*select));
    EXPECT_EQ(CSqliteHelper::ColumnInt64(0, *select), 13245678901234567LL);
}

}  // namespace

namespace {

// Another program's file: each mode opens only a file that is there, writes
// only where it may, and reports a lock held elsewhere at once with SQLite's code.
TEST_F(SqliteHelperTest, OtherProgramsFilesOpenInTheirModeAndALockFailsAtOnceWithItsCode)
{
    ASSERT_TRUE(db.Exec("insert into t (name) values ('a')"));
    const struct {
        SqliteOpenMode mode;
        bool writes;
    } modes[] = {{SqliteOpenMode::ReadOnly, false}, {SqliteOpenMode::Immutable, false}, {SqliteOpenMode::ReadWrite, true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        CSqliteHelper other;
        EXPECT_FALSE(other.Open(dir.Sub("missing.sqlite"), m.mode));
        // SQLite's plain open creates a missing file; none of these modes may leave one behind in
        // another program's folder.
        EXPECT_FALSE(kelo_test::FileExists(dir.Sub("missing.sqlite")));
        ASSERT_TRUE(other.Open(dir.Sub("test.sqlite"), m.mode));
        EXPECT_EQ(other.GetTableCell(1, "select name from t", 2), "a");
        EXPECT_EQ(other.Exec("insert into t (name) values ('b')"), m.writes);
        if (m.writes) {
            // Takes the extra row out again so the file holds only 'a' as before.
            ASSERT_TRUE(other.Exec("delete from t where name = 'b'"));
        }
    }

    ASSERT_TRUE(db.Exec("pragma locking_mode = exclusive"));
    // Takes the lock now; a plain begin would wait for the first statement that needs it.
    ASSERT_TRUE(db.Exec("begin exclusive"));
    CSqliteHelper reader;
    ASSERT_TRUE(reader.Open(dir.Sub("test.sqlite"), SqliteOpenMode::ReadOnly));
    // Held elsewhere: reading the schema already fails, without the wait for
    // the program's own database.
    const auto start = std::chrono::steady_clock::now();
    int code = 0;
    // The lock may show up while preparing or only at the first step. Either way code ends up with
    // SQLite's result.
    StatementHolder select = reader.Prepare("select name from t", &code);
    if (select) {
        bool failed = false;
        // False alone could also mean that there are no rows; the flag marks it as an error.
        EXPECT_FALSE(CSqliteHelper::StepRow(*select, &failed));
        EXPECT_TRUE(failed);
        code = select->LastCode();
    }
    // The low byte is the primary code, and extended codes add detail above it: 517 & 0xFF is 5,
    // SQLITE_BUSY.
    EXPECT_EQ(code & 0xFF, SQLITE_BUSY);
    EXPECT_EQ(CSqliteHelper::CodeText(code), "database is locked");
    // Half the normal timeout leaves room for a slow machine but is still too short for a full
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CSqliteHelper::kBusyTimeoutMs / 2));
    ASSERT_TRUE(db.Rollback());
}

}  // namespace

namespace {

// The responsive thread under a lock another program holds: the first statement
// of the spell waits its short while, every later one of the spell fails at once
// (a prepare that gets through on the cached schema, or reads that get through
// while only writes are kept out, do not bring the wait back), and once a write
// got through again, the next lock is waited for once more.
TEST_F(SqliteHelperTest, TheResponsiveThreadWaitsOncePerSpellOfALockHeldElsewhere)
{
    ASSERT_TRUE(db.Exec("insert into t (name) values ('a')"));
    // An exclusive transaction keeps readers out too, while an immediate one blocks only other
    // writers.
    const struct {
        const char* begin;
        bool readsGetThrough;
    } locks[] = {{"begin exclusive", false}, {"begin immediate", true}};
    CSqliteHelper::SetResponsiveThread(std::this_thread::get_id());
    for (const auto& lock : locks) {
        SCOPED_TRACE(lock.begin);
        CSqliteHelper other;
        ASSERT_TRUE(other.Open(dir.Sub("test.sqlite"), SqliteOpenMode::ReadWrite));
        for (int spell = 0; spell < 2; ++spell) {
            SCOPED_TRACE(spell);
            ASSERT_TRUE(other.Exec(lock.begin));
            // This row is never committed, so it must not appear in the counts below.
            ASSERT_TRUE(other.Exec("insert into t (name) values ('other')"));
            // The counter keeps running across spells, so only the difference is compared.
            const int waitsBefore = CSqliteHelper::BusyWaitsOfThisThread();
            // Under the exclusive lock four calls fail in each round, 40 in all, and under the
            // immediate one two, 20 in all; just one of them may wait.
            for (int i = 0; i < 10; ++i) {
                StatementHolder insert = db.Prepare("insert into t (name) values (?)");
                ASSERT_TRUE(insert);  // the schema is cached: no lock needed
                ASSERT_TRUE(CSqliteHelper::BindText("mine", *insert, 0));
                EXPECT_FALSE(CSqliteHelper::StepReset(*insert));
                EXPECT_FALSE(db.Exec("update t set n = 1"));
                StatementHolder select = db.Prepare("select name from t");
                ASSERT_TRUE(select);
                EXPECT_EQ(CSqliteHelper::StepRow(*select), lock.readsGetThrough);
                EXPECT_EQ(db.GetTableRowCount("select * from t"), lock.readsGetThrough ? 1 : 0);
            }
            EXPECT_EQ(CSqliteHelper::BusyWaitsOfThisThread() - waitsBefore, 1);
            ASSERT_TRUE(other.Rollback());
            // The lock gone: a write gets through at once, and the next spell
            // gets its one wait again.
            StatementHolder insert = db.Prepare("insert into t (name) values ('later')");
            ASSERT_TRUE(insert);
            EXPECT_TRUE(CSqliteHelper::StepReset(*insert));
            // Brings the table back to the single row 'a', which the count in the next spell
            // relies on.
            ASSERT_TRUE(db.Exec("delete from t where name = 'later'"));
        }
    }
    // A default id belongs to no running thread, so later tests do not inherit the setting.
    CSqliteHelper::SetResponsiveThread(std::thread::id());
}

}  // namespace
