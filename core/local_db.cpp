#include "core/local_db.h"

#include "core/local_db_lock.h"
#include "core/log.h"
#include "platform/win32/paths.h"

CLocalDb::CLocalDb(const std::wstring& path)
{
    nativePath_ = win::ToLinuxPath(path);
    // An empty name would give SQLite's private temporary database.
    if (!nativePath_.empty() && access_.Open(nativePath_)) {
        win::InitializeCriticalSection(&lock_);
        lockReady_ = true;
    } else {
        // Nothing of the run will be kept: say so once, here.
        LogError((L"Database cannot be opened, nothing will be stored in it: " + win::ShownPath(path)).c_str());
    }
}

CLocalDb::~CLocalDb()
{
    access_.Close();
    if (lockReady_) {
        win::DeleteCriticalSection(&lock_);
    }
}
