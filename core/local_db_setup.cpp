// The first-setup flag and the invitation code.
#include "core/local_db.h"
#include "core/log.h"
#include "core/string_utils.h"

#include <sqlite3.h>

// Besides answering, this creates the flag's table when it is missing. MarkSetupDone only inserts,
// so it relies on the table being there. A closed database counts as a first setup, but a failed
// look at the table list does not.
bool CLocalDb::IsFirstSetup()
{
    if (!IsOpen()) {
        return true;
    }
    int tables = 0;
    {
        StatementHolder count = access_.Prepare(
            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='sys_loc_setup'");
        if (!count || !CSqliteHelper::StepRow(*count)) {
            return false;
        }
        tables = CSqliteHelper::ColumnInt(0, *count);
    }
    if (tables != 1) {
        access_.Exec("CREATE TABLE sys_loc_setup (isSetup INTEGER)");
        return true;
    }
    StatementHolder rows = access_.Prepare("SELECT * FROM sys_loc_setup");
    // A table without rows is what remains when setup began and was never marked done, so it still
    // counts as the first setup.
    if (!rows || !CSqliteHelper::StepRow(*rows)) {
        return true;
    }
    return CSqliteHelper::ColumnInt(0, *rows) != 1;
}

bool CLocalDb::MarkSetupDone()
{
    return access_.Exec("insert into sys_loc_setup values ( 1 )");
}

void CLocalDb::SyncProxyCode(std::wstring& code)
{
    if (!IsOpen()) {
        return;  // its failure to open was logged
    }
    std::string stored;
    {
        // This code hides the parameter of the same name until the block ends; here it is SQLite's
        // result.
        int code = 0;
        StatementHolder stmt = access_.Prepare("SELECT proxyCode FROM sys_loc_proxycode", &code);
        if (stmt) {
            bool failed = false;
            if (CSqliteHelper::StepRow(*stmt, &failed)) {
                stored = CSqliteHelper::ColumnText(0, *stmt);
            } else if (failed) {
                return;  // a code may be stored that could not be read: store none beside it
            }
        } else if ((code & 0xFF) == SQLITE_ERROR) {
            // SQLite reports a missing table as SQLITE_ERROR. Creating it now lets the insert
            // further down be prepared.
            access_.Exec("CREATE TABLE sys_loc_proxycode (proxyCode VARCHAR(200))");
        } else {
            // Locked or unreadable: the table may well be there, holding a code.
            LogError((L"Invitation code not read: " + Utf8ToWide(CSqliteHelper::CodeText(code))).c_str());
            return;
        }
    }
    // A stored code wins: with "A" stored and "B" given, "A" stays in the table and the caller
    // keeps "B".
    if (!stored.empty()) {
        if (code.empty()) {
            code = NarrowToWide(stored);
        }
        return;
    }
    if (code.empty()) {
        return;
    }
    const std::string narrow = WideToNarrow(code);
    StatementHolder insert = access_.Prepare("insert into sys_loc_proxycode values (?)");
    // The conversion may leave nothing. An empty row is not written, since it would read back as
    // no code at all.
    if (insert && !narrow.empty()) {
        CSqliteHelper::BindText(narrow, *insert, 0);
        CSqliteHelper::StepReset(*insert);
    }
}
