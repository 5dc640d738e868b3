// The memo windows' table (ZQ_MEMO).
#include "core/local_db.h"
#include "core/local_db_lock.h"
#include "core/string_utils.h"

namespace {

const char kReplaceMemo[] =
    "replace into ZQ_MEMO (ZQ_ID, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, "
    "ZQ_BOOL_HEAD, ZQ_BOOL_SET, ZQ_SAVE_TEXT) values (?,?,?,?,?,?,?,?)";
const char kSelectMemos[] = "select * from ZQ_MEMO;";

void BindMemo(CSqliteStatement& stmt, const MemoRecord& memo)
{
    CSqliteHelper::BindText(memo.id, stmt, 0);
    CSqliteHelper::BindInt(memo.left, stmt, 1);
    CSqliteHelper::BindInt(memo.top, stmt, 2);
    CSqliteHelper::BindInt(memo.right, stmt, 3);
    CSqliteHelper::BindInt(memo.bottom, stmt, 4);
    CSqliteHelper::BindInt(memo.head ? 1 : 0, stmt, 5);
    CSqliteHelper::BindInt(memo.set ? 1 : 0, stmt, 6);
    CSqliteHelper::BindText(WideToUtf8(memo.text), stmt, 7);
}

}  // namespace

bool CLocalDb::SaveMemo(const std::wstring& text, int left, int top, int right, int bottom, const std::string& id,
                        bool head, bool set)
{
    if (!IsOpen()) {
        return false;
    }
    Lock lock(*this);
    StatementHolder stmt = access_.Prepare(kReplaceMemo);
    if (!stmt) {
        return false;
    }
    BindMemo(*stmt, MemoRecord{id, left, top, right, bottom, head, set, text});
    return CSqliteHelper::StepReset(*stmt);
}

bool CLocalDb::SaveMemoWindow(const MemoRecord& memo)
{
    StatementHolder stmt = access_.Prepare(kReplaceMemo);
    if (!stmt) {
        return false;
    }
    BindMemo(*stmt, memo);
    return CSqliteHelper::StepReset(*stmt);
}

int CLocalDb::CountMemos()
{
    return access_.GetTableRowCount(kSelectMemos);
}

bool CLocalDb::RestoreMemo(int row, MemoRecord& memo)
{
    // The id and the text are read as stored (UTF-8 for the text), so that
    // every character of a memo comes back.
    if (row < 1) {
        return false;  // row 0 of the table result holds the column names
    }
    const int cellRow = row + 1;
    memo.id = access_.GetTableCell(1, kSelectMemos, cellRow);
    if (memo.id.empty()) {
        return false;
    }
    memo.left = static_cast<int>(access_.GetTableInt(2, kSelectMemos, cellRow));
    memo.top = static_cast<int>(access_.GetTableInt(3, kSelectMemos, cellRow));
    memo.right = static_cast<int>(access_.GetTableInt(4, kSelectMemos, cellRow));
    memo.bottom = static_cast<int>(access_.GetTableInt(5, kSelectMemos, cellRow));
    memo.head = access_.GetTableInt(6, kSelectMemos, cellRow) == 1;
    memo.set = access_.GetTableInt(7, kSelectMemos, cellRow) == 1;
    memo.text = Utf8ToWide(access_.GetTableCell(8, kSelectMemos, cellRow));
    return true;
}

bool CLocalDb::DeleteMemo(const std::string& id)
{
    StatementHolder stmt = access_.Prepare("delete from ZQ_MEMO where ZQ_ID = ?");
    if (!stmt) {
        return false;
    }
    CSqliteHelper::BindText(id, *stmt, 0);
    return CSqliteHelper::StepReset(*stmt);
}
