// The memo windows' table (ZQ_MEMO).
#include "core/local_db.h"
#include "core/local_db_lock.h"
#include "core/string_utils.h"

#include <utility>
#include <vector>

namespace {

// The order of the columns is the order of the indexes in BindMemo; change both together. REPLACE
// removes an old row only where a unique key clashes, so saving a memo again relies on ZQ_ID being
// unique in the table.
const char kReplaceMemo[] =
    "replace into ZQ_MEMO (ZQ_ID, ZQ_RECT_LEFT, ZQ_RECT_TOP, ZQ_RECT_RIGHT, ZQ_RECT_BOTTOM, "
    "ZQ_BOOL_HEAD, ZQ_BOOL_SET, ZQ_SAVE_TEXT) values (?,?,?,?,?,?,?,?)";
// ReadMemoRow takes the cells by position, so the table's columns must stand in the order id,
// left, top, right, bottom, head, set, text.
const char kSelectMemos[] = "select * from ZQ_MEMO;";

// Parameter indexes count from 0 here. The id is bound byte for byte, which lets DeleteMemo find
// the row with the same string later.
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
    // Taken before Prepare and held until the step is done, because the save thread shares this
    // connection with the lock's other users.
    Lock lock(*this);
    StatementHolder stmt = access_.Prepare(kReplaceMemo);
    if (!stmt) {
        return false;
    }
    // The braces fill MemoRecord in the order of its members. Four of them are neighbouring ints,
    // so reordering the struct would swap coordinates without a compile error.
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

namespace {

// The memo of the row the statement stands on, its cells read as the table
// lookups read them (the id and the text as stored, UTF-8 for the text; the
// numbers with their rules); false for a row without an id.
bool ReadMemoRow(CSqliteStatement& stmt, MemoRecord& memo)
{
    // Read first, as it decides whether the row counts. On false, memo has an empty id and its
    // other members are unchanged.
    memo.id = CSqliteHelper::ColumnText(0, stmt);
    if (memo.id.empty()) {
        return false;
    }
    memo.left = static_cast<int>(CSqliteHelper::ColumnDecimal(1, stmt));
    memo.top = static_cast<int>(CSqliteHelper::ColumnDecimal(2, stmt));
    memo.right = static_cast<int>(CSqliteHelper::ColumnDecimal(3, stmt));
    memo.bottom = static_cast<int>(CSqliteHelper::ColumnDecimal(4, stmt));
    // Only the value 1 means true, the value BindMemo writes; any other number reads as false.
    memo.head = CSqliteHelper::ColumnDecimal(5, stmt) == 1;
    memo.set = CSqliteHelper::ColumnDecimal(6, stmt) == 1;
    memo.text = Utf8ToWide(CSqliteHelper::ColumnText(7, stmt));
    return true;
}

}  // namespace

bool CLocalDb::LoadMemos(std::vector<MemoRecord>& memos)
{
    // One pass over the table, however many memos a database brought along.
    StatementHolder stmt = access_.Prepare(kSelectMemos);
    if (!stmt) {
        return false;
    }
    bool failed = false;
    while (CSqliteHelper::StepRow(*stmt, &failed)) {
        MemoRecord memo;
        // A row without an id is left out but is no failure: the result turns false only when
        // stepping itself fails.
        if (ReadMemoRow(*stmt, memo)) {
            memos.push_back(std::move(memo));
        }
    }
    return !failed;
}

// Each call steps from the first row again, so row 3 takes three steps; use LoadMemos to read them
// all. A row without an id still takes up a number and gives false, so false does not prove that
// the table has ended.
bool CLocalDb::RestoreMemo(int row, MemoRecord& memo)
{
    if (row < 1) {
        return false;
    }
    StatementHolder stmt = access_.Prepare(kSelectMemos);
    if (!stmt) {
        return false;
    }
    for (int at = 1; CSqliteHelper::StepRow(*stmt); ++at) {
        if (at == row) {
            return ReadMemoRow(*stmt, memo);
        }
    }
    return false;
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
