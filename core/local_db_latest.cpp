// The latest inputs and history entries (data_loc_latest).
#include "core/local_db.h"
#include "core/string_utils.h"
#include "platform/win32/clock.h"

bool CLocalDb::AddLatest(int type, const std::wstring& content)
{
    StatementHolder stmt = access_.Prepare("insert into data_loc_latest (type, content, datetime) values (?,?,?)");
    if (!stmt) {
        return false;
    }
    CSqliteHelper::BindInt(type, *stmt, 0);
    CSqliteHelper::BindText(WideToUtf8(content), *stmt, 1);
    CSqliteHelper::BindInt64(win::_time64(nullptr), *stmt, 2);
    return CSqliteHelper::StepReset(*stmt);
}

bool CLocalDb::LoadLatest(std::vector<int>& types, std::vector<std::wstring>& contents)
{
    if (!IsOpen()) {
        return false;
    }
    // The stamp is stored as text and has one-second steps: compare it as a
    // number, and keep rows of the same second in the order they were added.
    StatementHolder stmt = access_.Prepare(
        "select type, content from data_loc_latest order by cast(datetime as integer), id");
    if (!stmt) {
        return false;
    }
    bool failed = false;
    while (CSqliteHelper::StepRow(*stmt, &failed)) {
        types.push_back(CSqliteHelper::ColumnInt(0, *stmt));
        contents.push_back(Utf8ToWide(CSqliteHelper::ColumnText(1, *stmt)));
    }
    return !failed;
}

bool CLocalDb::ClearLatestOfType(int type)
{
    StatementHolder stmt = access_.Prepare("delete from data_loc_latest where type = ?");
    if (!stmt) {
        return false;
    }
    CSqliteHelper::BindInt(type, *stmt, 0);
    return CSqliteHelper::StepReset(*stmt);
}

bool CLocalDb::ClearLatest()
{
    return IsOpen() && access_.Exec("DELETE FROM data_loc_latest; VACUUM;");
}
