#include "core/sqlite_helper.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/log.h"
#include "core/string_utils.h"

namespace {

std::atomic<std::thread::id> g_responsiveThread{};
// The responsive thread gave up on a lock: its reads, and its writes, try once
// without waiting until one of their kind gets through. A lock that keeps out
// writes only (another program's write transaction) lets reads through, which
// say nothing about the writes; a prepare gets through on the cached schema
// while the database is locked, so it says nothing either.
std::atomic<bool> g_responsiveReadsGaveUp{false};
std::atomic<bool> g_responsiveWritesGaveUp{false};
std::atomic<bool> g_otherWaitsEnded{false};

// Whether the statement the calling thread runs now may write, which decides
// how long it may wait for a lock and what its getting through tells.
thread_local bool t_statementWrites = false;
// Waits for a lock begun by the calling thread's statements.
thread_local int t_busyWaits = 0;

class StatementKind {
public:
    explicit StatementKind(bool writes) : previous_(t_statementWrites) { t_statementWrites = writes; }
    ~StatementKind() { t_statementWrites = previous_; }
    StatementKind(const StatementKind&) = delete;
    StatementKind& operator=(const StatementKind&) = delete;

private:
    bool previous_;
};

bool OnResponsiveThread()
{
    const std::thread::id responsive = g_responsiveThread.load();
    return responsive != std::thread::id() && responsive == std::this_thread::get_id();
}

// Every result of the responsive thread's statements: a lock it could not get
// spares its next statements the wait (a read that cannot get the database
// keeps writes out too, and a write cannot tell which lock kept it out); one
// that got through restores the wait of its kind. wrote: a success shows the
// write lock was had (a step of a statement that writes), not only a read.
void NoteOutcome(int rc, bool wrote)
{
    if (!OnResponsiveThread()) {
        return;
    }
    if ((rc & 0xFF) == SQLITE_BUSY) {
        g_responsiveReadsGaveUp = true;
        g_responsiveWritesGaveUp = true;
    } else if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
        g_responsiveReadsGaveUp = false;
        if (wrote) {
            g_responsiveWritesGaveUp = false;
        }
    }
}

// The connection's busy handler: waits, in short sleeps, as long as the
// calling thread may wait for a lock.
int WaitWhileBusy(void*, int count)
{
    thread_local std::chrono::steady_clock::time_point start;
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        start = now;
    }
    if (now - start >= std::chrono::milliseconds(CSqliteHelper::BusyWaitLimitMs())) {
        return 0;
    }
    if (count == 0) {
        ++t_busyWaits;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 5));
    return 1;
}

// A write fails at once with SQLITE_BUSY, without the busy handler, when its
// connection is reading on another thread while a second connection (the
// favourites import) holds the write lock: SQLite will not wait there, since
// two writers could wait for each other. Outside an explicit transaction the
// statement is simply tried again once the reader is done, within the same
// time the busy handler would have waited.
template <class Attempt>
int RetryWhileBusy(sqlite3* connection, Attempt attempt)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int rc = attempt();
        if ((rc & 0xFF) != SQLITE_BUSY || connection == nullptr || sqlite3_get_autocommit(connection) == 0 ||
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(CSqliteHelper::BusyWaitLimitMs())) {
            return rc;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The connection's message is read under its mutex together with the step, so
// that another thread's statement cannot replace it in between.
int StepOnce(sqlite3_stmt* stmt, std::string& message)
{
    sqlite3* db = sqlite3_db_handle(stmt);
    sqlite3_mutex* mutex = db != nullptr ? sqlite3_db_mutex(db) : nullptr;
    sqlite3_mutex_enter(mutex);
    const bool writes = stmt != nullptr && sqlite3_stmt_readonly(stmt) == 0;
    const StatementKind kind(writes);
    const int rc = sqlite3_step(stmt);
    NoteOutcome(rc, writes);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && db != nullptr) {
        message = sqlite3_errmsg(db);
    }
    sqlite3_mutex_leave(mutex);
    return rc;
}

int StepWhileBusy(sqlite3_stmt* stmt, std::string& message)
{
    const StatementKind kind(stmt != nullptr && sqlite3_stmt_readonly(stmt) == 0);
    return RetryWhileBusy(sqlite3_db_handle(stmt), [stmt, &message] {
        const int rc = StepOnce(stmt, message);
        if ((rc & 0xFF) == SQLITE_BUSY) {
            sqlite3_reset(stmt);
        }
        return rc;
    });
}

// A failed statement is logged with SQLite's code and message and the statement
// itself (its text with the placeholders, never the values bound to them).
void LogFailure(const char* what, int rc, const std::string& message, const char* sql)
{
    LogError((NarrowToWide(what) + L" failed (" + std::to_wstring(rc) + L"): " + Utf8ToWide(message) +
              L"; statement: " + Utf8ToWide(sql != nullptr ? sql : ""))
                 .c_str());
}

}  // namespace

void CSqliteHelper::SetResponsiveThread(std::thread::id thread)
{
    g_responsiveThread = thread;
    g_responsiveReadsGaveUp = false;
    g_responsiveWritesGaveUp = false;
}

void CSqliteHelper::EndOtherThreadsWaits(bool end)
{
    g_otherWaitsEnded = end;
}

int CSqliteHelper::BusyWaitLimitMs()
{
    if (!OnResponsiveThread()) {
        return g_otherWaitsEnded ? 0 : kBusyTimeoutMs;
    }
    const bool gaveUp = t_statementWrites ? g_responsiveWritesGaveUp.load() : g_responsiveReadsGaveUp.load();
    return gaveUp ? 0 : kResponsiveBusyTimeoutMs;
}

int CSqliteHelper::BusyWaitsOfThisThread()
{
    return t_busyWaits;
}

CSqliteStatement::~CSqliteStatement()
{
    sqlite3_finalize(stmt_);
}

sqlite3_stmt** CSqliteStatement::Reset()
{
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return &stmt_;
}

CSqliteHelper::~CSqliteHelper()
{
    Close();
}

namespace {

// The URI that opens path without locks, log or shared index.
std::string ImmutableUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

bool CSqliteHelper::Open(const std::string& utf8Path, SqliteOpenMode mode)
{
    Close();
    sqlite3* db = nullptr;
    std::string name = utf8Path;
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
        case SqliteOpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case SqliteOpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
        case SqliteOpenMode::Immutable:
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            name = ImmutableUri(utf8Path);
            break;
        case SqliteOpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    }
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // A library built or configured single-threaded ignores FULLMUTEX and
    // gives the connection no mutex; such a connection must not be shared.
    if (sqlite3_threadsafe() == 0 || sqlite3_db_mutex(db) == nullptr) {
        sqlite3_close(db);
        LogError(L"SQLite is not in serialized threading mode; the database stays closed");
        return false;
    }
    // Another program's database is not waited for: its lock is reported at once.
    if (mode == SqliteOpenMode::Create) {
        sqlite3_busy_handler(db, &WaitWhileBusy, nullptr);
    }
    connection_ = db;
    opened_ = true;
    return true;
}

void CSqliteHelper::Close()
{
    if (connection_ != nullptr) {
        // Statements are finalized by their holders before this point; close
        // even if one leaked, rather than keep the file open.
        sqlite3_close_v2(connection_);
    }
    connection_ = nullptr;
    opened_ = false;
}

StatementHolder CSqliteHelper::Prepare(const std::string& sql, int* code) const
{
    auto holder = std::make_unique<CSqliteStatement>();
    try {
        PrepareOrThrow(sql, *holder, connection_);
    } catch (const CSqliteError& error) {
        // Bad SQL and missing tables are the caller's to handle, as is every
        // failure of a caller that asks for the code; otherwise a lock, damage or
        // an I/O failure means that what the statement was for did not happen.
        const int rc = holder->LastCode();
        if (code == nullptr && (rc & 0xFF) != SQLITE_ERROR && connection_ != nullptr) {
            LogFailure("SQLite prepare", rc, error.what(), sql.c_str());
        }
        if (code != nullptr) {
            *code = holder->LastCode();
        }
        return nullptr;
    }
    if (code != nullptr) {
        *code = SQLITE_OK;
    }
    return holder;
}

void CSqliteHelper::PrepareOrThrow(const std::string& sql, CSqliteStatement& holder, sqlite3* connection)
{
    if (connection == nullptr) {
        holder.SetLastCode(SQLITE_MISUSE);
        throw CSqliteError("database is not open");
    }
    sqlite3_stmt** slot = holder.Reset();
    // The message is copied under the connection's mutex together with the
    // prepare, so that another thread's statement cannot replace it in between.
    std::string message;
    sqlite3_mutex* mutex = sqlite3_db_mutex(connection);
    sqlite3_mutex_enter(mutex);
    int rc = SQLITE_OK;
    {
        // A prepare reads the schema: it waits as a read does, and getting
        // through (often on the cached schema, without any lock) tells nothing.
        const StatementKind kind(false);
        rc = sqlite3_prepare_v2(connection, sql.c_str(), -1, slot, nullptr);
    }
    if (rc != SQLITE_OK) {
        message = sqlite3_errmsg(connection);
    }
    sqlite3_mutex_leave(mutex);
    if (rc != SQLITE_OK) {
        NoteOutcome(rc, false);
    }
    holder.SetLastCode(rc);
    if (rc != SQLITE_OK) {
        holder.Reset();
        throw CSqliteError(message);
    }
    if (holder.Get() == nullptr) {
        throw CSqliteError("stmt_ is 0");
    }
}

bool CSqliteHelper::BindText(const std::string& text, CSqliteStatement& holder, int index)
{
    return sqlite3_bind_text(holder.Get(), index + 1, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool CSqliteHelper::BindInt(int value, CSqliteStatement& holder, int index)
{
    return sqlite3_bind_int(holder.Get(), index + 1, value) == SQLITE_OK;
}

bool CSqliteHelper::BindInt64(int64_t value, CSqliteStatement& holder, int index)
{
    return sqlite3_bind_int64(holder.Get(), index + 1, value) == SQLITE_OK;
}

bool CSqliteHelper::StepReset(CSqliteStatement& holder)
{
    std::string message;
    const int rc = StepWhileBusy(holder.Get(), message);
    holder.SetLastCode(rc);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        LogFailure("SQLite step", rc, message, sqlite3_sql(holder.Get()));
        return false;
    }
    sqlite3_reset(holder.Get());
    return true;
}

bool CSqliteHelper::StepRow(CSqliteStatement& holder, bool* failed)
{
    std::string message;
    const int rc = StepOnce(holder.Get(), message);
    holder.SetLastCode(rc);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(holder.Get());
        return false;
    }
    LogFailure("SQLite step", rc, message, sqlite3_sql(holder.Get()));
    if (failed != nullptr) {
        *failed = true;
    }
    return false;
}

std::string CSqliteHelper::ColumnText(int index, CSqliteStatement& holder)
{
    const unsigned char* text = sqlite3_column_text(holder.Get(), index);
    if (text == nullptr) {
        return std::string();
    }
    const int bytes = sqlite3_column_bytes(holder.Get(), index);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

int CSqliteHelper::ColumnInt(int index, CSqliteStatement& holder)
{
    return sqlite3_column_int(holder.Get(), index);
}

int64_t CSqliteHelper::ColumnInt64(int index, CSqliteStatement& holder)
{
    return sqlite3_column_int64(holder.Get(), index);
}

bool CSqliteHelper::ColumnIsText(int index, CSqliteStatement& holder)
{
    return sqlite3_column_type(holder.Get(), index) == SQLITE_TEXT;
}

bool CSqliteHelper::ColumnIsNumber(int index, CSqliteStatement& holder)
{
    const int type = sqlite3_column_type(holder.Get(), index);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

std::string CSqliteHelper::CodeText(int code)
{
    return sqlite3_errstr(code);
}

bool CSqliteHelper::Exec(const std::string& sql) const
{
    if (connection_ == nullptr) {
        return false;
    }
    // The message is taken at once from the call's own copy, so that no state
    // is shared between the threads that use this connection.
    std::string message;
    // An exec may write: it waits as a write does. Its success restores only
    // the reads' wait, since it may have taken no lock ("begin" takes none).
    const StatementKind kind(true);
    const int rc = RetryWhileBusy(connection_, [this, &sql, &message] {
        char* error = nullptr;
        const int result = sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &error);
        NoteOutcome(result, false);
        message = error != nullptr ? error : sqlite3_errstr(result);
        sqlite3_free(error);
        return result;
    });
    if (rc != SQLITE_OK) {
        LogFailure("SQLite exec", rc, message, sql.c_str());
        return false;
    }
    return true;
}

namespace {

// The result of one sqlite3_get_table call, released when it goes away.
class TableResult {
public:
    TableResult(sqlite3* connection, const std::string& sql)
    {
        if (connection == nullptr) {
            return;
        }
        // The query may be tried again while another connection's write lock
        // keeps it from running (see RetryWhileBusy); its failure is logged.
        std::string message;
        const StatementKind kind(false);
        const int rc = RetryWhileBusy(connection, [this, connection, &sql, &message] {
            sqlite3_free_table(cells_);
            cells_ = nullptr;
            char* error = nullptr;
            const int result = sqlite3_get_table(connection, sql.c_str(), &cells_, &rows_, &columns_, &error);
            NoteOutcome(result, false);
            message = error != nullptr ? error : sqlite3_errstr(result);
            sqlite3_free(error);
            return result;
        });
        if (rc != SQLITE_OK) {
            sqlite3_free_table(cells_);
            cells_ = nullptr;
            rows_ = 0;
            columns_ = 0;
            LogFailure("SQLite table query", rc, message, sql.c_str());
        }
    }
    ~TableResult() { sqlite3_free_table(cells_); }
    TableResult(const TableResult&) = delete;
    TableResult& operator=(const TableResult&) = delete;

    int Rows() const { return cells_ != nullptr ? rows_ : 0; }

    // Row 1 is the column names; null when out of range or NULL.
    const char* Cell(int column, int row) const
    {
        if (cells_ == nullptr || row < 1 || column < 1 || row - 1 > rows_ || column > columns_) {
            return nullptr;
        }
        return cells_[static_cast<size_t>(row - 1) * static_cast<size_t>(columns_) +
                      static_cast<size_t>(column - 1)];
    }

private:
    char** cells_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
};

// wcstoul in base 10 with a 32-bit unsigned long, as the stored numbers were
// always read: a minus sign gives the two's complement, overflow the maximum.
uint32_t ParseUnsigned32(const char* text)
{
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > 0xFFFFFFFFull) {
            overflow = true;
            magnitude = 0xFFFFFFFFull;
        }
    }
    if (!any) {
        return 0;
    }
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    const uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

}  // namespace

std::string CSqliteHelper::GetTableCell(int column, const std::string& sql, int row) const
{
    const TableResult table(connection_, sql);
    const char* cell = table.Cell(column, row);
    return cell != nullptr ? std::string(cell) : std::string();
}

std::string CSqliteHelper::GetTableText(int column, const std::string& sql, int row) const
{
    const std::string cell = GetTableCell(column, sql, row);
    return cell.empty() ? cell : Utf8ToAnsi(cell);
}

uint32_t CSqliteHelper::GetTableInt(int column, const std::string& sql, int row) const
{
    const TableResult table(connection_, sql);
    const char* cell = table.Cell(column, row);
    return cell != nullptr ? ParseUnsigned32(cell) : 0;
}

int CSqliteHelper::GetTableRowCount(const std::string& sql) const
{
    return TableResult(connection_, sql).Rows();
}

uint32_t CSqliteHelper::ColumnDecimal(int index, CSqliteStatement& holder)
{
    const unsigned char* text = sqlite3_column_text(holder.Get(), index);
    return text != nullptr ? ParseUnsigned32(reinterpret_cast<const char*>(text)) : 0;
}
