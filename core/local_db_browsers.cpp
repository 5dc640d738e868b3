// The detected browsers (data_loc_browser).
#include "core/local_db.h"
#include "core/local_db_lock.h"
#include "core/string_utils.h"

namespace {

// isdefault of the default row: the user's choice, or the desktop's default
// that kelo found for itself (which the desktop may change later).
constexpr int kChosenDefault = 1;
// Rows of browsers that are not the default carry 0, so a reader tells the default row by its mark
// and not by its place in the table.
constexpr int kDesktopDefault = 2;

}  // namespace

// count goes in as the number of slots in names and paths and comes out as the number filled. When
// there is no default row, defaultPath and chosen keep what the caller put in them, so set them
// before the call. A statement that cannot be prepared gives a count of 0.
void CLocalDb::LoadBrowsers(std::wstring& defaultPath, std::wstring* names, std::wstring* paths, int& count,
                            bool* chosen)
{
    if (!IsOpen()) {
        return;
    }
    Lock lock(*this);
    int delivered = 0;
    StatementHolder stmt = access_.Prepare("select name, pos, isdefault from data_loc_browser");
    if (stmt) {
        while (CSqliteHelper::StepRow(*stmt)) {
            const int isDefault = CSqliteHelper::ColumnInt(2, *stmt);
            if (isDefault == kChosenDefault || isDefault == kDesktopDefault) {
                defaultPath = Utf8ToWide(CSqliteHelper::ColumnText(1, *stmt));
                if (chosen != nullptr) *chosen = isDefault == kChosenDefault;
            } else if (names != nullptr && paths != nullptr && delivered < count) {
                // With count 2 and three other rows, the first two are delivered and the third is
                // passed over. The loop still runs to the end, because the query has no order and
                // the default row may come last.
                names[delivered] = Utf8ToWide(CSqliteHelper::ColumnText(0, *stmt));
                paths[delivered] = Utf8ToWide(CSqliteHelper::ColumnText(1, *stmt));
                ++delivered;
            }
        }
    }
    count = delivered;
}

bool CLocalDb::SaveBrowsers(const std::wstring& defaultPath, const std::wstring* paths, const std::wstring* names,
                            int count, bool chosen)
{
    if (!IsOpen()) {
        return false;
    }
    // Held from Begin to the end of Commit or Rollback, so that the other methods taking this lock
    // cannot slip a statement into the open transaction.
    Lock lock(*this);
    if (!access_.Begin()) {
        return false;
    }
    // A list cut short (a full disk, a kill) would lose browsers that were
    // found: the old list stays unless the whole new one is written.
    auto write = [&] {
        // The delete belongs to the transaction too: a rollback brings the old rows back.
        if (!access_.Exec("delete from data_loc_browser")) {
            return false;
        }
        {
            // The default row gets no name, and LoadBrowsers reads only its path.
            StatementHolder stmt = access_.Prepare("insert into data_loc_browser (pos, isdefault) values (?,?)");
            if (!stmt) {
                return false;
            }
            CSqliteHelper::BindText(WideToUtf8(defaultPath), *stmt, 0);
            CSqliteHelper::BindInt(chosen ? kChosenDefault : kDesktopDefault, *stmt, 1);
            if (!CSqliteHelper::StepReset(*stmt)) {
                return false;
            }
        }
        // With either array null, or a count of 0, the new list is the default row alone.
        for (int i = 0; i < count && names != nullptr && paths != nullptr; ++i) {
            StatementHolder stmt =
                access_.Prepare("insert into data_loc_browser (name, pos, isdefault) values (?,?,?)");
            if (!stmt) {
                return false;
            }
            CSqliteHelper::BindText(WideToUtf8(names[i]), *stmt, 0);
            CSqliteHelper::BindText(WideToUtf8(paths[i]), *stmt, 1);
            CSqliteHelper::BindInt(0, *stmt, 2);
            if (!CSqliteHelper::StepReset(*stmt)) {
                return false;
            }
        }
        return true;
    };
    // Commit is tried only after every row was written. A failed write and a failed commit both
    // end in the rollback below. The statements are locals of the lambda, so they are gone by the
    // time the transaction ends.
    if (write() && access_.Commit()) {
        return true;
    }
    access_.Rollback();
    return false;
}

bool CLocalDb::SetDefaultBrowserPos(const std::wstring& path)
{
    if (!IsOpen()) {
        return false;
    }
    Lock lock(*this);
    // Matching both marks and writing 1 turns a default found on the desktop (2) into the user's
    // choice. The row keeps its name, and rows marked 0 are left alone.
    StatementHolder stmt =
        access_.Prepare("update data_loc_browser set pos = ?, isdefault = 1 where isdefault in (1, 2)");
    if (!stmt) {
        return false;
    }
    CSqliteHelper::BindText(WideToUtf8(path), *stmt, 0);
    return CSqliteHelper::StepReset(*stmt);
}
