// The SQLite reader of the favourites importers (Firefox, 360se). The browser's
// files are never written: the pattern's view goes into the connection's
// temporary schema, a database with a write-ahead log is read from a copy of it
// and its log, and one without is opened read-only (immutable in write-ahead mode).
#include <sqlite3.h>  // the result codes that tell a browser's lock from damage

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "core/app.h"
#include "core/file_utils.h"
#include "core/log.h"
#include "core/sqlite_helper.h"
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

std::wstring ColumnWide(CSqliteStatement& stmt, int column) {
    if (!CSqliteHelper::ColumnIsText(column, stmt)) return std::wstring();
    return Utf8ToWide(CSqliteHelper::ColumnText(column, stmt));
}

std::int64_t ColumnNumber(CSqliteStatement& stmt, int column) {
    return CSqliteHelper::ColumnIsNumber(column, stmt) ? CSqliteHelper::ColumnInt64(column, stmt) : 0;
}

bool FileExists(const std::wstring& path) { return win::GetFileAttributesW(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

// Whether the database's header marks it as using a write-ahead log.
bool IsWalDatabase(const std::wstring& path) {
    std::string header;
    return win::ReadRegularFileHead(path.c_str(), 20, header) == win::FileReadStatus::Ok && header.size() == 20 &&
           header[18] == 2 && header[19] == 2;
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
        CSqliteHelper db;
        if (!db.Open(native, SqliteOpenMode::ReadOnly)) {
            LogWarn(FormatLogText(L"Favorites database not read (it cannot be opened): " + win::ShownPath(file)).c_str());
            return;
        }
        if (ReadDatabase(db, file, records) == DatabaseRead::Locked)
            LogWarn(FormatLogText(L"Favorites database locked by its browser; read at the next scan: " +
                                  win::ShownPath(file))
                        .c_str());
        return;
    }
    if (!hasLog && !hasIndex) {
        // A database in write-ahead mode that no browser has open: even a
        // read-only connection would make a log and a shared index beside it,
        // so it is read as the file it is.
        CSqliteHelper db;
        if (db.Open(native, SqliteOpenMode::Immutable) && ReadDatabase(db, file, records) != DatabaseRead::Locked)
            return;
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
    {
        CSqliteHelper db;
        if (db.Open(win::ToLinuxPath(copy), SqliteOpenMode::ReadWrite) &&
            ReadDatabase(db, file, records) == DatabaseRead::Locked)
            LogWarn(FormatLogText(L"Favorites database not read (its copy is locked): " + win::ShownPath(file)).c_str());
    }
    DeleteCopy(copy);
}

CFavoritesReader::DatabaseRead CFavoritesReader::ReadDatabase(CSqliteHelper& db, const std::wstring& file,
                                                              std::vector<FavoriteRecord>& records) {
    auto damaged = [&](int rc) {
        LogWarn(FormatLogText(L"Favorites database damaged (" + Utf8ToWide(CSqliteHelper::CodeText(rc)) + L"): " +
                              win::ShownPath(file))
                    .c_str());
        return DatabaseRead::Damaged;
    };
    std::string table = Field("posForm");
    if (!table.empty() && table[0] == '@') {
        table.erase(0, 1);
        // The pattern's own statement (the view it reads); one that fails, such
        // as a view that exists already, is passed over.
        int rc = SQLITE_OK;
        StatementHolder detail = db.Prepare(TemporaryView(Field("detail")), &rc);
        if (IsLockError(rc)) return DatabaseRead::Locked;
        bool failed = false;
        if (detail) CSqliteHelper::StepRow(*detail, &failed);
        if (failed && IsLockError(detail->LastCode())) return DatabaseRead::Locked;
    }
    if (table.empty()) return DatabaseRead::Read;

    std::vector<std::string> columns;
    {
        int rc = SQLITE_OK;
        StatementHolder info = db.Prepare("pragma table_info(" + QuoteIdentifier(table) + ")", &rc);
        if (IsLockError(rc)) return DatabaseRead::Locked;
        if (!info) return damaged(rc);
        bool failed = false;
        while (CSqliteHelper::StepRow(*info, &failed)) {
            const std::string name = CSqliteHelper::ColumnText(1, *info);
            if (!name.empty()) columns.push_back(name);
        }
        if (failed && IsLockError(info->LastCode())) return DatabaseRead::Locked;
        if (failed) return damaged(info->LastCode());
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

    int rc = SQLITE_OK;
    StatementHolder rows = db.Prepare("select " + list + " from " + QuoteIdentifier(table) + " ", &rc);
    if (IsLockError(rc)) return DatabaseRead::Locked;
    if (!rows) return damaged(rc);
    std::vector<FavoriteRecord> read;
    bool failed = false;
    while (CSqliteHelper::StepRow(*rows, &failed)) {
        FavoriteRecord record;
        bool icon = false;
        for (size_t i = 0; i < selected.size(); ++i) {
            const std::string& name = selected[i];
            const int column = static_cast<int>(i);
            if (name == "ATTR_URL") record.url = ColumnWide(*rows, column);
            else if (name == "ATTR_NAME") record.title = ColumnWide(*rows, column);
            else if (name == "ATTR_FAVINDEX") record.position = static_cast<std::int32_t>(ColumnNumber(*rows, column));
            else if (name == "ATTR_LOVEFAV") record.loveMark = static_cast<std::int32_t>(ColumnNumber(*rows, column));
            else if (name == "ATTR_ADDDATE") record.addDate = ColumnNumber(*rows, column);
            else if (name == "ATTR_LASTMODIFY") record.lastModifyDate = ColumnNumber(*rows, column);
            else if (name == "ATTR_LASTVISIT") record.lastVisitDate = ColumnNumber(*rows, column);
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
    if (failed && IsLockError(rows->LastCode())) return DatabaseRead::Locked;
    if (failed) damaged(rows->LastCode());
    records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return DatabaseRead::Read;
}
