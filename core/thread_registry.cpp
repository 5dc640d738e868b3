#include "core/thread_registry.h"

#include <algorithm>
#include <string>

#include "platform/win32/clock.h"
#include "platform/win32/handles.h"

namespace {

constexpr uint64_t kStopSliceMs = 10;

// Asked without a wait, which would count on the clock as one.
bool StillRunning(win::HANDLE thread) {
    win::DWORD code = 0;
    return win::GetExitCodeThread(thread, &code) && code == win::STILL_ACTIVE;
}

bool IsFlagged(const std::vector<win::DWORD>& flagged, win::DWORD id) {
    for (win::DWORD f : flagged)
        if (f == id) return true;
    return false;
}

}  // namespace

CThreadRegistry::CThreadRegistry() = default;

void CThreadRegistry::AddThread(ThreadRecord* record) {
    if (!record || record->threadId == 0) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    threads_.emplace(record->threadId, record);
}

void CThreadRegistry::SetParam(ParamMap map, win::DWORD threadId, const wchar_t* name, void* pointer, int type) {
    if (!name) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Params& params = map == PARAMS_OWNED ? owned_ : borrowed_;
    params[threadId].emplace(name, TypedValue{type, pointer});
}

void* CThreadRegistry::GetParam(ParamMap map, win::DWORD threadId, const wchar_t* name) {
    if (!name) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    Params& params = map == PARAMS_OWNED ? owned_ : borrowed_;
    auto it = params.find(threadId);
    if (it == params.end()) return nullptr;
    auto v = it->second.find(name);
    return v == it->second.end() ? nullptr : v->second.pointer;
}

void CThreadRegistry::FreeTypedValue(int type, void* pointer) {
    if (!pointer) return;
    switch (type) {
    case TYPED_INT: delete static_cast<int*>(pointer); break;
    case TYPED_NARROW: delete static_cast<std::string*>(pointer); break;
    case TYPED_WIDE: delete static_cast<std::wstring*>(pointer); break;
    default: break;
    }
}

void CThreadRegistry::Release(Retired& r) {
    for (auto& [name, value] : r.owned) FreeTypedValue(value.type, value.pointer);
    r.owned.clear();
    if (r.record) {
        if (r.record->threadHandle) win::CloseHandle(r.record->threadHandle);
        delete r.record;
        r.record = nullptr;
    }
}

void CThreadRegistry::EndTaskLocked(win::DWORD threadId, std::vector<Retired>* freeNow) {
    auto it = threads_.find(threadId);
    if (it == threads_.end()) return;
    Retired r{it->second, {}};
    auto o = owned_.find(threadId);
    if (o != owned_.end()) {
        r.owned = std::move(o->second);
        owned_.erase(o);
    }
    borrowed_.erase(threadId);
    threads_.erase(it);
    // The worker itself, or one that has ended, releases at once; a worker that
    // was only told to stop may still read its record and values.
    bool ended = threadId == win::GetCurrentThreadId() || !r.record->threadHandle ||
                 win::WaitForSingleObject(r.record->threadHandle, 0) == win::WAIT_OBJECT_0;
    if (ended)
        freeNow->push_back(std::move(r));
    else
        retired_.push_back(std::move(r));
}

void CThreadRegistry::RemoveTask(win::DWORD threadId) {
    std::vector<Retired> freeNow;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        EndTaskLocked(threadId, &freeNow);
    }
    for (Retired& r : freeNow) Release(r);
}

void CThreadRegistry::StopAll() {
    // Every worker is asked to stop at once: none of them holds what the exit
    // needs (it saves the settings and memos itself, and no answer is shown once
    // it began), and each one's waits and transfers end when it is asked. Then
    // the workers are waited for as they end, up to kStopWaitMs in all.
    std::vector<std::pair<win::DWORD, win::HANDLE>> running;
    std::vector<win::DWORD> flagged;
    {
        // Copied under the lock: workers may remove (and close) their own records meanwhile.
        std::lock_guard<std::recursive_mutex> lock(lock_);
        for (auto& [id, record] : threads_) {
            win::HANDLE copy = nullptr;
            if (win::DuplicateHandle(nullptr, record->threadHandle, nullptr, &copy, 0, FALSE,
                                     win::DUPLICATE_SAME_ACCESS))
                running.emplace_back(id, copy);
            if (record->terminateFlag) flagged.push_back(id);
        }
    }
    for (auto& [id, handle] : running) win::TerminateThread(handle, 0);
    // A worker that may be stopped at once is not waited for: its record is kept
    // until it has really ended.
    for (win::DWORD id : flagged) RemoveTask(id);
    // Looked at in short slices rather than waited on one by one, so that the
    // stop ends as soon as the last of them has.
    const uint64_t deadline = win::ClockNowMs() + kStopWaitMs;
    for (;;) {
        bool anyRunning = false;
        for (auto& [id, handle] : running)
            if (!IsFlagged(flagged, id) && StillRunning(handle)) anyRunning = true;
        const uint64_t now = win::ClockNowMs();
        if (!anyRunning || now >= deadline) break;
        win::Sleep(static_cast<win::DWORD>(std::min<uint64_t>(kStopSliceMs, deadline - now)));
    }
    for (auto& [id, handle] : running) win::CloseHandle(handle);
}

CThreadRegistry::~CThreadRegistry() {
    // Handles are copied under the lock: a worker may remove (and free) its own
    // record while the wait on another one runs.
    std::vector<win::HANDLE> handles;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        auto copy = [&handles](ThreadRecord* record) {
            win::HANDLE h = nullptr;
            if (record->threadHandle &&
                win::DuplicateHandle(nullptr, record->threadHandle, nullptr, &h, 0, FALSE, win::DUPLICATE_SAME_ACCESS))
                handles.push_back(h);
        };
        for (auto& [id, record] : threads_) copy(record);
        for (Retired& r : retired_) copy(r.record);
    }
    for (win::HANDLE h : handles) {
        if (win::WaitForSingleObject(h, 500) != win::WAIT_OBJECT_0) win::TerminateThread(h, 0);
        win::CloseHandle(h);
    }
    std::vector<Retired> all;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        std::vector<win::DWORD> ids;
        for (auto& [id, record] : threads_) ids.push_back(id);
        for (win::DWORD id : ids) EndTaskLocked(id, &all);
        for (Retired& r : retired_) {
            if (!r.record->threadHandle || win::WaitForSingleObject(r.record->threadHandle, 0) == win::WAIT_OBJECT_0)
                all.push_back(std::move(r));
            // A worker still running after its stop keeps what it uses: the
            // process is ending and the memory goes with it.
        }
        retired_.clear();
        borrowed_.clear();
        for (auto& [id, values] : owned_)
            for (auto& [name, v] : values) FreeTypedValue(v.type, v.pointer);
        owned_.clear();
    }
    for (Retired& r : all) Release(r);
}

size_t CThreadRegistry::ThreadCount() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return threads_.size();
}

size_t CThreadRegistry::LiveWorkerCount() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    size_t live = threads_.size();
    for (const Retired& r : retired_)
        if (r.record->threadHandle && win::WaitForSingleObject(r.record->threadHandle, 0) != win::WAIT_OBJECT_0) ++live;
    return live;
}

bool CThreadRegistry::IsRegistered(win::DWORD threadId) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return threads_.count(threadId) != 0;
}
