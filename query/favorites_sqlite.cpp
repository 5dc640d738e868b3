// The SQLite reader of the favourites importers (Firefox, 360se). The browser's
// files are never written: the pattern's view goes into the connection's
// temporary schema, a database with a write-ahead log is read from a copy of it
// and its log, and one without is opened read-only (immutable in write-ahead mode).
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "core/app.h"
#include "core/file_utils.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "platform/win32/file_read.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "query/favorites.h"
#include "query/favorites_reader.h"
#include "query/log_text.h"

namespace {

std::atomic<unsigned> copyCounter{0};

std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted.push_back(c);
        if (c == '"') quoted.push_back(c);
    }
    return quoted + "\"";
}

// The first word of text from pos on (skipping blanks), lower-cased; pos moves past it.
std::string NextWord(const std::string& text, size_t& pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    std::string word;
    while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos])))
        word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++]))));
    return word;
}

// A view the pattern makes is made for this connection only.
std::string TemporaryView(const std::string& statement) {
    size_t pos = 0;
    if (NextWord(statement, pos) != "create") return statement;
    const size_t afterCreate = pos;
    if (NextWord(statement, pos) != "view") return statement;
    return statement.substr(0, afterCreate) + " temp" + statement.substr(afterCreate);
}

// Errors that come from the browser holding its database, not from its content.
bool IsLockError(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PROTOCOL:
        case SQLITE_IOERR: return true;
        default: return false;
    }
}

std::wstring ColumnWide(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) != SQLITE_TEXT) return std::wstring();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text ? Utf8ToWide(std::string(text, static_cast<size_t>(bytes))) : std::wstring();
}

std::int64_t ColumnNumber(sqlite3_stmt* stmt, int column) {
    const int type = sqlite3_column_type(stmt, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_column_int64(stmt, column) : 0;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    Statement(sqlite3* db, const std::string& sql) { rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

sqlite3* OpenDatabase(const std::string& nativePath, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(nativePath.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool FileExists(const std::wstring& path) { return win::GetFileAttributesW(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

// Whether the database's header marks it as using a write-ahead log.
bool IsWalDatabase(const std::wstring& path) {
    std::string header;
    return win::ReadRegularFileHead(path.c_str(), 20, header) == win::FileReadStatus::Ok && header.size() == 20 &&
           header[18] == 2 && header[19] == 2;
}

// The URI that opens path without locks, log or shared index.
std::string ImmutableUri(const std::string& path) {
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

void DeleteCopy(const std::wstring& copy) {
    for (const wchar_t* tail : {L"", L"-wal", L"-shm", L"-journal"}) win::DeleteFileW((copy + tail).c_str());
}

}  // namespace

void CFavoritesReader::ReadSqlite(const std::wstring& file, std::vector<FavoriteRecord>& records) {
    if (Field("posForm").empty()) return;
    const std::string native = win::ToLinuxPath(file);
    if (native.empty()) return;
    const bool hasLog = FileExists(file + L"-wal"), hasIndex = FileExists(file + L"-shm");
    if (!IsWalDatabase(file)) {
        // A rollback-journal database is read in place, under a shared lock,
        // which leaves the file as it is. While its browser holds it locked it
        // is not read (a copy could catch it half written); the next scan does.
        sqlite3* db = OpenDatabase(native, SQLITE_OPEN_READONLY);
        if (!db) {
            LogWarn(FormatLogText(L"Favorites database not read (it cannot be opened): " + win::ShownPath(file)).c_str());
            return;
        }
        if (ReadDatabase(db, file, records) == DatabaseRead::Locked)
            LogWarn(FormatLogText(L"Favorites database locked by its browser; read at the next scan: " +
                                  win::ShownPath(file))
                        .c_str());
        sqlite3_close(db);
        return;
    }
    if (!hasLog && !hasIndex) {
        // A database in write-ahead mode that no browser has open: even a
        // read-only connection would make a log and a shared index beside it,
        // so it is read as the file it is.
        if (sqlite3* db = OpenDatabase(ImmutableUri(native), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) {
            const DatabaseRead read = ReadDatabase(db, file, records);
            sqlite3_close(db);
            if (read != DatabaseRead::Locked) return;
        }
    }
    // The log of a running browser, or one a killed browser left: reading it in
    // place would write the shared index (its read marks, or a rebuilt index).
    // The committed state is read from a copy of the file and its log, in a
    // folder of our own.
    const std::wstring folder = BuildPath(app_, L"%appdata%\\Tarnel\\temp");
    win::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\favorites-" + std::to_wstring(win::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++copyCounter) + L".sqlite";
    DeleteCopy(copy);
    bool copied = CopyFileByChunks(copy, file, false);
    if (copied && hasLog) copied = CopyFileByChunks(copy + L"-wal", file + L"-wal", false);
    if (!copied) {
        LogWarn(FormatLogText(L"Favorites database not read (it cannot be copied): " + win::ShownPath(file)).c_str());
        DeleteCopy(copy);
        return;
    }
    if (sqlite3* db = OpenDatabase(win::ToLinuxPath(copy), SQLITE_OPEN_READWRITE)) {
        if (ReadDatabase(db, file, records) == DatabaseRead::Locked)
            LogWarn(FormatLogText(L"Favorites database not read (its copy is locked): " + win::ShownPath(file)).c_str());
        sqlite3_close(db);
    }
    DeleteCopy(copy);
}

CFavoritesReader::DatabaseRead CFavoritesReader::ReadDatabase(void* connection, const std::wstring& file,
                                                              std::vector<FavoriteRecord>& records) {
    auto* db = static_cast<sqlite3*>(connection);
    auto damaged = [&](const char* why) {
        LogWarn(FormatLogText(L"Favorites database damaged (" + Utf8ToWide(why) + L"): " + win::ShownPath(file)).c_str());
        return DatabaseRead::Damaged;
    };
    std::string table = Field("posForm");
    if (!table.empty() && table[0] == '@') {
        table.erase(0, 1);
        // The pattern's own statement (the view it reads); one that fails, such
        // as a view that exists already, is passed over.
        Statement detail(db, TemporaryView(Field("detail")));
        if (IsLockError(detail.rc)) return DatabaseRead::Locked;
        if (detail.stmt) {
            const int rc = sqlite3_step(detail.stmt);
            if (IsLockError(rc)) return DatabaseRead::Locked;
        }
    }
    if (table.empty()) return DatabaseRead::Read;

    std::vector<std::string> columns;
    {
        Statement info(db, "pragma table_info(" + QuoteIdentifier(table) + ")");
        if (IsLockError(info.rc)) return DatabaseRead::Locked;
        if (!info.stmt) return damaged(sqlite3_errstr(info.rc));
        int rc;
        while ((rc = sqlite3_step(info.stmt)) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 1));
            if (name) columns.emplace_back(name);
        }
        if (IsLockError(rc)) return DatabaseRead::Locked;
        if (rc != SQLITE_DONE) return damaged(sqlite3_errstr(rc));
    }
    if (columns.empty()) {
        LogWarn(FormatLogText(L"Favorites database without the table " + Utf8ToWide(table) + L": " +
                              win::ShownPath(file))
                    .c_str());
        return DatabaseRead::Read;
    }
    auto isColumn = [&](const std::string& value) {
        for (const std::string& c : columns)
            if (c == value) return true;
        return false;
    };
    std::vector<std::string> selected;  // field names, in the order of the select list
    std::vector<std::pair<std::string, std::string>> constants;
    std::string list;
    for (const auto& [name, value] : Fields()) {
        if (value.empty()) continue;
        if (isColumn(value)) {
            selected.push_back(name);
            if (!list.empty()) list += ",";
            list += QuoteIdentifier(value);
        } else if (value[0] == '@') {
            constants.emplace_back(name, value.substr(1));
        }
    }
    if (selected.empty()) return DatabaseRead::Read;

    Statement rows(db, "select " + list + " from " + QuoteIdentifier(table) + " ");
    if (IsLockError(rows.rc)) return DatabaseRead::Locked;
    if (!rows.stmt) return damaged(sqlite3_errstr(rows.rc));
    std::vector<FavoriteRecord> read;
    int rc;
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        FavoriteRecord record;
        bool icon = false;
        for (size_t i = 0; i < selected.size(); ++i) {
            const std::string& name = selected[i];
            const int column = static_cast<int>(i);
            if (name == "ATTR_URL") record.url = ColumnWide(rows.stmt, column);
            else if (name == "ATTR_NAME") record.title = ColumnWide(rows.stmt, column);
            else if (name == "ATTR_FAVINDEX") record.position = static_cast<std::int32_t>(ColumnNumber(rows.stmt, column));
            else if (name == "ATTR_LOVEFAV") record.loveMark = static_cast<std::int32_t>(ColumnNumber(rows.stmt, column));
            else if (name == "ATTR_ADDDATE") record.addDate = ColumnNumber(rows.stmt, column);
            else if (name == "ATTR_LASTMODIFY") record.lastModifyDate = ColumnNumber(rows.stmt, column);
            else if (name == "ATTR_LASTVISIT") record.lastVisitDate = ColumnNumber(rows.stmt, column);
            else if (name == "ATTR_ICOPOS") icon = true;
        }
        for (const auto& [name, value] : constants) {
            if (name == "ATTR_URL") record.url = Utf8ToWide(value);
            else if (name == "ATTR_NAME") record.title = Utf8ToWide(value);
            else if (name == "ATTR_FAVINDEX") record.position = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
            else if (name == "ATTR_LOVEFAV") record.loveMark = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
            else if (name == "ATTR_ADDDATE") record.addDate = std::strtoll(value.c_str(), nullptr, 10);
            else if (name == "ATTR_LASTMODIFY") record.lastModifyDate = std::strtoll(value.c_str(), nullptr, 10);
            else if (name == "ATTR_LASTVISIT") record.lastVisitDate = std::strtoll(value.c_str(), nullptr, 10);
            else if (name == "ATTR_ICOPOS") icon = true;
        }
        if (record.url.empty()) continue;
        // The icon path comes from the row's own address, whatever order the
        // fields were read in.
        if (icon) record.iconPath = IconPathFor(record.url);
        record.browser = browser_;
        read.push_back(std::move(record));
    }
    if (IsLockError(rc)) return DatabaseRead::Locked;
    if (rc != SQLITE_DONE) damaged(sqlite3_errstr(rc));
    records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return DatabaseRead::Read;
}
