#include "core/local_db.h"

#include "core/local_db_lock.h"
#include "platform/win32/paths.h"

CLocalDb::CLocalDb(const std::wstring& path)
{
    nativePath_ = win::ToLinuxPath(path);
    // An empty name would give SQLite's private temporary database.
    if (!nativePath_.empty() && access_.Open(nativePath_)) {
        win::InitializeCriticalSection(&lock_);
        lockReady_ = true;
    }
}

CLocalDb::~CLocalDb()
{
    access_.Close();
    if (lockReady_) {
        win::DeleteCriticalSection(&lock_);
    }
}
