// Thin access layer over the SQLite library: one connection, prepared
// statements with bound values, plain execs and one-cell table lookups.
// Every SQLite failure becomes a false, empty or zero result; a statement that
// fails when it runs (a step, an exec or a table query: a read-only, full or
// locked database) is also logged with SQLite's code and message and the
// statement's text, as is one that cannot be prepared for any reason other
// than its SQL (a lock, a damaged file, an I/O error) unless its caller reports it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

// Holds one prepared statement and finalizes it when the holder goes away, so
// an operation releases its statement on every way out, early returns included.
class CSqliteStatement {
public:
    CSqliteStatement() = default;
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    sqlite3_stmt* Get() const { return stmt_; }
    // Finalizes the held statement (if any) and hands out the empty slot.
    sqlite3_stmt** Reset();
    // SQLite's own result code of the last prepare or step of this holder, for a
    // reader that must tell one failure from another (a lock from damage).
    int LastCode() const { return lastCode_; }
    void SetLastCode(int code) { lastCode_ = code; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int lastCode_ = 0;
};

using StatementHolder = std::unique_ptr<CSqliteStatement>;

// The text raised by PrepareOrThrow: SQLite's message, or "stmt_ is 0" for
// SQL that yields no statement.
class CSqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a connection opens its file.
enum class SqliteOpenMode {
    // Read-write, created when missing, waiting for another connection's write
    // lock: the program's own database.
    Create,
    // An existing file, read-only, under a shared lock; a lock held elsewhere
    // fails at once.
    ReadOnly,
    // An existing file read as it stands, without locks, log or shared index
    // (nothing beside it is written); only for a file no one else writes.
    Immutable,
    // An existing file, read-write, never created; a lock held elsewhere fails at once.
    ReadWrite,
};

class CSqliteHelper {
public:
    // How long a statement waits for another connection's write lock before
    // it gives up. The favourites import writes on a connection of its own,
    // so the shared connection must wait for it rather than fail.
    static constexpr int kBusyTimeoutMs = 10000;
    // How long a statement of the responsive thread (the UI thread) waits for
    // a lock instead: long enough for another connection's commit, short enough
    // that a lock another program keeps never freezes the box. Once it gave up
    // on a lock, its next statements try once without waiting until one of
    // their kind gets through (a read, or a step that writes; a prepare, which
    // gets through on the cached schema under any lock, does not count), so a
    // held database costs that thread one wait only.
    static constexpr int kResponsiveBusyTimeoutMs = 200;

    // The thread whose statements wait only kResponsiveBusyTimeoutMs on every
    // connection; the default thread id for none.
    static void SetResponsiveThread(std::thread::id thread);
    // While the program ends: the statements of every other thread stop waiting
    // for locks at once, even a wait under way (they fail and are logged), so
    // that the end, which waits for those threads, never waits for their waits.
    static void EndOtherThreadsWaits(bool end);
    // The longest wait for a lock that a statement of the calling thread may
    // take now, in milliseconds.
    static int BusyWaitLimitMs();
    // How many times the calling thread's statements have begun to wait for a
    // lock (for a check of how often a held database is waited for).
    static int BusyWaitsOfThisThread();

    CSqliteHelper() = default;
    ~CSqliteHelper();
    CSqliteHelper(const CSqliteHelper&) = delete;
    CSqliteHelper& operator=(const CSqliteHelper&) = delete;

    // Opens the database at a native UTF-8 path in mode (by default creating it
    // when missing). The connection may be used from several threads, so it is
    // refused unless the library gives it serialized access.
    bool Open(const std::string& utf8Path, SqliteOpenMode mode = SqliteOpenMode::Create);
    void Close();
    bool IsOpen() const { return opened_; }
    sqlite3* Connection() const { return connection_; }

    // Prepares sql on this connection; none when it fails for any reason, with
    // SQLite's result code in *code when given. A caller that asks for the code
    // reports the failure itself; for the others a failure that is not the SQL's
    // own (a lock, damage, I/O) is logged.
    StatementHolder Prepare(const std::string& sql, int* code = nullptr) const;
    // sqlite3_prepare_v2 of the whole text into holder; raises CSqliteError.
    static void PrepareOrThrow(const std::string& sql, CSqliteStatement& holder, sqlite3* connection);

    // Parameters are counted from 0 here: index 0 binds the first "?".
    static bool BindText(const std::string& text, CSqliteStatement& holder, int index);
    static bool BindInt(int value, CSqliteStatement& holder, int index);
    static bool BindInt64(int64_t value, CSqliteStatement& holder, int index);

    // One step; a row or done resets the statement and gives true.
    static bool StepReset(CSqliteStatement& holder);
    // One step; true while on a row, done resets and gives false. A failure
    // also gives false and sets *failed when given, so a reader can tell an
    // error from the end of the rows.
    static bool StepRow(CSqliteStatement& holder, bool* failed = nullptr);

    // SQLite's text for a result code ("database is locked").
    static std::string CodeText(int code);

    // Columns are counted from 0; NULL gives empty or 0.
    static std::string ColumnText(int index, CSqliteStatement& holder);
    static int ColumnInt(int index, CSqliteStatement& holder);
    static int64_t ColumnInt64(int index, CSqliteStatement& holder);
    // The column's text read as GetTableInt reads a cell; 0 for NULL.
    static uint32_t ColumnDecimal(int index, CSqliteStatement& holder);
    // What the column holds in the current row: text, or an integer or real number.
    static bool ColumnIsText(int index, CSqliteStatement& holder);
    static bool ColumnIsNumber(int index, CSqliteStatement& holder);

    bool Exec(const std::string& sql) const;
    bool ExecString(std::string sql) const { return Exec(sql); }
    bool Begin() const { return Exec("begin"); }
    bool Commit() const { return Exec("commit"); }
    bool Rollback() const { return Exec("rollback"); }

    // One cell of the whole result of sql, as sqlite3_get_table lays it out:
    // row 1 holds the column names, data row k is row k + 1; row and column
    // count from 1. Out of range or NULL gives empty. Each call runs the query.
    std::string GetTableCell(int column, const std::string& sql, int row) const;
    // The same cell converted from UTF-8 to the ANSI code page.
    std::string GetTableText(int column, const std::string& sql, int row) const;
    // The same cell read as a decimal number with wcstoul's rules; 0 when out
    // of range, NULL or not a number.
    uint32_t GetTableInt(int column, const std::string& sql, int row) const;
    // The number of data rows of sql's result; 0 when it fails.
    int GetTableRowCount(const std::string& sql) const;

private:
    sqlite3* connection_ = nullptr;
    bool opened_ = false;
};
