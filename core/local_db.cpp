#include "core/local_db.h"

#include "core/local_db_lock.h"
#include "platform/win32/paths.h"

CLocalDb::CLocalDb(const std::wstring& path)
{
    nativePath_ = win::ToLinuxPath(path);
    if (access_.Open(nativePath_)) {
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
