// CThreadRegistry: the application's record of its running workers, the named
// parameters each worker's starter hands it, and the id table.
//
// Workers are started suspended, their parameters stored under the new thread
// id, registered, then resumed (StartWorker does it in that order), and each
// removes its own task as its last action. Threads end cooperatively here: a
// stopped worker is told to stop and may still run for a while, so whatever it
// uses (its record, its owned parameters) is kept until it has really ended.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/id_table.h"
#include "core/typed_value.h"
#include "platform/win32/threads.h"

class CApp;

struct ThreadRecord {
    CApp* app = nullptr;
    win::HANDLE threadHandle = nullptr;
    win::DWORD threadId = 0;
    // Not 0: may be stopped at once when the program stops its workers.
    int terminateFlag = 0;
};

enum ParamMap { PARAMS_BORROWED = 0, PARAMS_OWNED = 1 };

class CThreadRegistry {
public:
    CThreadRegistry();
    ~CThreadRegistry();
    CThreadRegistry(const CThreadRegistry&) = delete;
    CThreadRegistry& operator=(const CThreadRegistry&) = delete;

    // Starts proc with record as its parameter: created suspended, storeParams
    // called with the new thread id, the record registered, then resumed. The
    // registry owns the record from then on. False (record deleted) when the
    // thread cannot be made.
    template <class StoreParams>
    bool StartWorker(ThreadRecord* record, win::LPTHREAD_START_ROUTINE proc, StoreParams storeParams) {
        win::DWORD id = 0;
        win::HANDLE h = win::CreateThread(nullptr, 0, proc, record, win::CREATE_SUSPENDED, &id);
        if (!h) {
            delete record;
            return false;
        }
        record->threadHandle = h;
        record->threadId = id;
        storeParams(id);
        AddThread(record);
        win::ResumeThread(h);
        return true;
    }
    bool StartWorker(ThreadRecord* record, win::LPTHREAD_START_ROUTINE proc) {
        return StartWorker(record, proc, [](win::DWORD) {});
    }

    // A record with thread id 0 is ignored; an id already registered keeps its first record.
    void AddThread(ThreadRecord* record);
    // A null name does nothing; a name already present for the thread keeps its first value.
    void SetParam(ParamMap map, win::DWORD threadId, const wchar_t* name, void* pointer, int type);
    void* GetParam(ParamMap map, win::DWORD threadId, const wchar_t* name);
    // Ends the thread's registration: owned values released, record and handle closed.
    void RemoveTask(win::DWORD threadId);
    static void FreeTypedValue(int type, void* pointer);
    // Asks every worker to stop, then waits for the unflagged ones as they end,
    // up to kStopWaitMs in all. A worker still running then keeps its record.
    void StopAll();
    static constexpr uint64_t kStopWaitMs = 5000;

    CIdTable& GetIdTable() { return idTable_; }
    size_t ThreadCount();
    // Workers that may still run: the registered ones and those stopped at once
    // that have not ended yet. What they use must outlive them.
    size_t LiveWorkerCount();
    bool IsRegistered(win::DWORD threadId);

private:
    using Params = std::map<win::DWORD, std::map<std::wstring, TypedValue>>;
    struct Retired {
        ThreadRecord* record;
        std::map<std::wstring, TypedValue> owned;
    };
    // Lock held. Releases now, or keeps for later when the worker still runs.
    void EndTaskLocked(win::DWORD threadId, std::vector<Retired>* freeNow);
    static void Release(Retired& r);

    std::map<win::DWORD, ThreadRecord*> threads_;
    Params borrowed_;
    Params owned_;
    std::vector<Retired> retired_;  // of workers that were stopped but may still run
    CIdTable idTable_;
    std::recursive_mutex lock_;
};
