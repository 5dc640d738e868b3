#pragma once
// Short-lived workers of the query layer (browser opener, program starter,
// location opener), started the one way the application starts its workers:
// made suspended, their task parameters stored under the new thread's id,
// registered with the thread registry, then resumed.

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/threads.h"

class CApp;

using WorkerTexts = std::vector<std::pair<std::wstring, std::wstring>>;

// Starts routine with texts as its owned text parameters. Returns a handle of
// the new thread that the caller closes (the registry closes its own when the
// worker ends), or null when no thread could be made.
win::HANDLE StartWorker(CApp* app, win::LPTHREAD_START_ROUTINE routine, const WorkerTexts& texts);

// What a worker reads from the start parameter it was given.
CApp* WorkerApp(void* param);
std::wstring WorkerText(void* param, const wchar_t* name);
// Removes the worker's task (its parameters are freed); its last action.
void EndWorker(void* param);

// The number of workers registered with app's thread registry.
int CountWorkers(CApp* app);
