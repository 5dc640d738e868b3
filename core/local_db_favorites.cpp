// The favourites table and the importers' pattern table.
#include "core/local_db.h"
#include "core/string_utils.h"

// SQLite refuses VACUUM inside a transaction, so do not call this between Begin and Commit on the
// shared connection. VACUUM rebuilds the file, which gives back the space of the deleted rows.
bool CLocalDb::ClearFavorites()
{
    return IsOpen() && access_.Exec("DELETE FROM data_loc_favorite; VACUUM;");
}

void CLocalDb::LoadPatterns(std::map<std::wstring, std::wstring>& classToLocation)
{
    StatementHolder stmt = access_.Prepare("select classname, location from sys_loc_pattern ");
    if (!stmt) {
        return;
    }
    while (CSqliteHelper::StepRow(*stmt)) {
        // The pattern table goes through the narrow conversions, here and in LoadPatternFields,
        // while the favourites go through UTF-8. Keep each table with its own pair, or text
        // outside ASCII may no longer match.
        const std::wstring location = NarrowToWide(CSqliteHelper::ColumnText(1, *stmt));
        const std::wstring className = NarrowToWide(CSqliteHelper::ColumnText(0, *stmt));
        classToLocation.emplace(className, location);
    }
}

void CLocalDb::LoadPatternFields(std::map<std::string, std::string>& fields, const std::wstring& browser)
{
    if (browser.empty() || !IsOpen() || fields.empty()) {
        return;
    }
    std::vector<std::string> keys;
    // The keys come out in reverse order, which does no harm because the select list and the
    // reading loop both follow this vector. Fields a, b and c give "select c,b,a", and column 0 is
    // then stored under c.
    CopyMapKeys(fields.size(), fields, keys);
    std::string sql = "select ";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            sql += ",";
        }
        // A column name cannot be bound as a parameter, so it becomes part of the SQL text. Each
        // key must name a column of sys_loc_pattern: one unknown name makes Prepare fail, and then
        // no field is changed.
        sql += keys[i];
    }
    sql += " from sys_loc_pattern where browser = ?";

    StatementHolder stmt = access_.Prepare(sql);
    if (!stmt) {
        return;
    }
    CSqliteHelper::BindText(WideToNarrow(browser), *stmt, 0);
    // With several rows for one browser the last one's values stay.
    while (CSqliteHelper::StepRow(*stmt)) {
        for (size_t i = 0; i < keys.size(); ++i) {
            fields[keys[i]] = CSqliteHelper::ColumnText(static_cast<int>(i), *stmt);
        }
    }
}

bool CLocalDb::InsertFavorites(const std::vector<FavoriteRecord>& records)
{
    if (!IsOpen()) {
        return false;
    }
    // A connection of its own: on the shared one, statements of other threads
    // would join this transaction and be rolled back with it.
    CSqliteHelper import;
    // "begin immediate" takes the write lock at once. If another connection is writing, the import
    // fails here, before any record is inserted, and not halfway through.
    if (!import.Open(nativePath_) || !import.Exec("begin immediate")) {
        return false;
    }
    // Prepared once and used again for each record, since StepReset makes it ready for the next
    // set of values.
    StatementHolder stmt = import.Prepare(
        "insert into data_loc_favorite (title, url, add_date, last_modify_date, last_visit_date) "
        "values (?,?,?,?,?)");
    if (!stmt) {
        import.Commit();
        return false;
    }
    for (const FavoriteRecord& record : records) {
        CSqliteHelper::BindText(WideToUtf8(record.title), *stmt, 0);
        CSqliteHelper::BindText(WideToUtf8(record.url), *stmt, 1);
        CSqliteHelper::BindInt64(record.addDate, *stmt, 2);
        CSqliteHelper::BindInt64(record.lastModifyDate, *stmt, 3);
        CSqliteHelper::BindInt64(record.lastVisitDate, *stmt, 4);
        if (!CSqliteHelper::StepReset(*stmt)) {
            stmt.reset();
            import.Rollback();
            return false;
        }
    }
    // The statement is let go first, so that none is left on this connection when the transaction
    // ends.
    stmt.reset();
    // Inserts that all succeeded are not yet kept: the commit itself can fail, for instance on a
    // full disk, and then counts as a failed import.
    if (!import.Commit()) {
        import.Rollback();
        return false;
    }
    return true;
}

std::vector<FavoriteRecord> CLocalDb::FindFavorites(const std::wstring& text)
{
    std::vector<FavoriteRecord> found;
    StatementHolder stmt = access_.Prepare(
        "select title, url, add_date, last_modify_date, last_visit_date from data_loc_favorite "
        "where title like ?");
    if (!stmt) {
        return found;
    }
    // "go" is bound as "%go%". An empty text gives "%%", which matches every title that is not
    // NULL.
    CSqliteHelper::BindText("%" + WideToUtf8(text) + "%", *stmt, 0);
    while (CSqliteHelper::StepRow(*stmt)) {
        // Only the five stored columns are filled; browser, iconPath, position and loveMark keep
        // their defaults.
        FavoriteRecord record;
        record.title = Utf8ToWide(CSqliteHelper::ColumnText(0, *stmt));
        record.url = Utf8ToWide(CSqliteHelper::ColumnText(1, *stmt));
        record.addDate = CSqliteHelper::ColumnInt64(2, *stmt);
        record.lastModifyDate = CSqliteHelper::ColumnInt64(3, *stmt);
        record.lastVisitDate = CSqliteHelper::ColumnInt64(4, *stmt);
        found.push_back(std::move(record));
    }
    return found;
}
