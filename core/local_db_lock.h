// The database object's critical section, held for one scope.
#pragma once

#include "core/local_db.h"

class CLocalDb::Lock {
public:
    explicit Lock(CLocalDb& db) : db_(db)
    {
        if (db_.lockReady_) {
            win::EnterCriticalSection(&db_.lock_);
        }
    }
    ~Lock()
    {
        if (db_.lockReady_) {
            win::LeaveCriticalSection(&db_.lock_);
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CLocalDb& db_;
};
