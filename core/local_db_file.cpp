/*
 * Judges a database file before it is used, and renames one that SQLite finds damaged together
 * with its journals. The check first settles from the file system whether there is anything to
 * read, then lets SQLite run its own quick check. Only SQLite's verdict of damage gives
 * Unreadable; a lock or an access error gives Unknown, so that a sound file is not taken for a
 * broken one. The move treats the database and its journal files as one set: all get the same new
 * base name, or those already moved go back.
 */
#include "core/local_db_file.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "core/sqlite_helper.h"
#include "core/string_utils.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

namespace {

const wchar_t* const kJournalSuffixes[] = {L"-journal", L"-wal", L"-shm"};

bool Exists(const std::wstring& path) { return win::_waccess_s(path.c_str(), 0) == 0; }

bool IsDamage(int code)
{
    // SQLite's extended codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xFF is 11, SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::wstring Reason(int code, const std::string& detail)
{
    std::wstring reason = Utf8ToWide(CSqliteHelper::CodeText(code));
    if (!detail.empty() && detail != CSqliteHelper::CodeText(code)) reason += L": " + Utf8ToWide(detail);
    return reason;
}

std::wstring TimeStamp()
{
    const auto now = win::_time64(nullptr);
    std::tm tm{};
    // These zeros stay when the local time cannot be had; SetDatabaseFileAside then still finds a
    // free name through its number.
    char text[32] = "00000000-000000";
    if (win::_localtime64_s(&tm, &now) == 0) std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return NarrowToWide(text);
}

}  // namespace

DbFileCheck CheckDatabaseFile(const std::wstring& path)
{
    win::WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!win::GetFileAttributesExW(path.c_str(), win::GetFileExInfoStandard, &data)) {
        if (!Exists(path)) return {DbFileState::Missing, L"no such file"};
        return {DbFileState::Unknown, L"its attributes cannot be read"};
    }
    if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) return {DbFileState::Unknown, L"a folder is in its place"};
    bool journal = false;
    // A file of no bytes with a journal beside it is not called empty, as the journal may hold
    // content. It goes on to SQLite.
    for (const wchar_t* suffix : kJournalSuffixes) journal = journal || Exists(path + suffix);
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0 && !journal) return {DbFileState::Empty, L"no bytes"};

    // Read-write, so that a journal left by a write cut short is played back as
    // any open would, before the file is judged.
    CSqliteHelper db;
    if (!db.Open(win::ToLinuxPath(path), SqliteOpenMode::Create)) {
        return {DbFileState::Unknown, L"SQLite cannot open it"};
    }
    int code = SQLITE_OK;
    StatementHolder check = db.Prepare("pragma quick_check", &code);
    if (!check) {
        const std::string message = sqlite3_errmsg(db.Connection());
        return {IsDamage(code) ? DbFileState::Unreadable : DbFileState::Unknown, Reason(code, message)};
    }
    bool failed = false;
    std::string first;
    int rows = 0;
    while (CSqliteHelper::StepRow(*check, &failed)) {
        // A sound database gives the single row "ok", a damaged one a row for each problem found.
        // The first is kept for the reason.
        if (rows++ == 0) first = CSqliteHelper::ColumnText(0, *check);
    }
    if (failed) {
        code = check->LastCode();
        return {IsDamage(code) ? DbFileState::Unreadable : DbFileState::Unknown,
                Reason(code, sqlite3_errmsg(db.Connection()))};
    }
    if (rows == 1 && first == "ok") return {DbFileState::Readable, L"ok"};
    return {DbFileState::Unreadable, L"damaged: " + Utf8ToWide(first)};
}

std::wstring SetDatabaseFileAside(const std::wstring& path)
{
    const std::wstring stamp = TimeStamp();
    // The first try has no number, the later ones end in "-1" to "-99".
    for (int n = 0; n < 100; ++n) {
        const std::wstring aside = path + L".damaged-" + stamp + (n == 0 ? std::wstring() : L"-" + std::to_wstring(n));
        bool taken = Exists(aside);
        // A name is free only if its journal names are free as well, because the moves below do
        // not replace an existing file.
        for (const wchar_t* suffix : kJournalSuffixes) taken = taken || Exists(aside + suffix);
        if (taken) continue;
        // The journals go first: one left behind would be played onto the new file.
        std::vector<const wchar_t*> moved;
        bool ok = true;
        for (const wchar_t* suffix : kJournalSuffixes) {
            if (!Exists(path + suffix)) continue;
            if (!win::MoveFileExW((path + suffix).c_str(), (aside + suffix).c_str(), 0)) {
                ok = false;
                break;
            }
            moved.push_back(suffix);
        }
        // The database goes last. If it cannot be moved, the journals in moved are put back beside
        // it, since it may need them to be read correctly.
        if (ok && !win::MoveFileExW(path.c_str(), aside.c_str(), 0)) ok = false;
        if (!ok) {
            for (const wchar_t* suffix : moved) win::MoveFileExW((aside + suffix).c_str(), (path + suffix).c_str(), 0);
            return std::wstring();
        }
        return aside;
    }
    return std::wstring();
}
