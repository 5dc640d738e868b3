/*
 * Starts worker threads through the application's thread registry and hands them named texts.
 * StartWorker stores the texts under the new thread's id; the worker reads them with WorkerText
 * through the record it gets as param, and calls EndWorker last.
 */
#include "query/worker.h"

#include "core/app.h"
#include "core/thread_registry.h"
#include "platform/win32/handles.h"

// The returned handle is a duplicate that the caller must close. Null comes back when there is no
// registry or the start fails.
win::HANDLE StartWorker(CApp* app, win::LPTHREAD_START_ROUTINE routine, const WorkerTexts& texts) {
    if (!app || !app->threadRegistry) return nullptr;
    CThreadRegistry& registry = *app->threadRegistry;
    auto* record = new ThreadRecord;
    record->app = app;
    win::HANDLE own = nullptr;
    const bool started = registry.StartWorker(record, routine, [&](win::DWORD threadId) {
        for (const auto& [name, text] : texts) {
            registry.SetParam(PARAMS_OWNED, threadId, name.c_str(), new std::wstring(text), TYPED_WIDE);
        }
        // The worker has not run yet: its handle is still the registry's.
        win::DuplicateHandle(win::GetCurrentProcess(), record->threadHandle, win::GetCurrentProcess(), &own, 0,
                             FALSE, win::DUPLICATE_SAME_ACCESS);
    });
    return started ? own : nullptr;
}

CApp* WorkerApp(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    return record ? record->app : nullptr;
}

// Returns a copy, which stays valid after EndWorker. A name that was not set reads as an empty
// text.
std::wstring WorkerText(void* param, const wchar_t* name) {
    auto* record = static_cast<ThreadRecord*>(param);
    if (!record || !record->app || !record->app->threadRegistry) return std::wstring();
    void* value = record->app->threadRegistry->GetParam(PARAMS_OWNED, record->threadId, name);
    return value ? *static_cast<const std::wstring*>(value) : std::wstring();
}

void EndWorker(void* param) {
    auto* record = static_cast<ThreadRecord*>(param);
    if (!record || !record->app || !record->app->threadRegistry) return;
    // The record goes with the task: nothing of it is read afterwards.
    record->app->threadRegistry->RemoveTask(record->threadId);
}

// Without an application or registry the count is 0.
int CountWorkers(CApp* app) {
    if (!app || !app->threadRegistry) return 0;
    return static_cast<int>(app->threadRegistry->ThreadCount());
}
