// Pieces of kelo's start-up that run besides the windows: the early error log, the
// start-up worker, and the removal of an older version's folder.
#pragma once

#include <string>

#include "core/command_line_message.h"
#include "platform/win32/messages.h"

class CApp;

// Writes an error line to the per-user log (and to standard error) before the
// application object exists, for a start that ends before it: the log folder is
// made, and the log is pointed at the file the box later logs to.
void LogEarlyStartError(const std::wstring& message);

// Starts the start-up worker the registry's way.
void StartStartupThread(CApp& app);
// The start-up worker: invitation code, setup report, first update check.
win::DWORD StartupThreadProc(void* record);

// The daily update-check timer of the box window.
constexpr win::UINT_PTR TIMER_DAILY_CHECK = 1001;
constexpr win::UINT DAILY_CHECK_PERIOD = 86400000;

// The message loop of the UI thread, until WM_QUIT: the daily timer asks for an update
// check while AUTO_START is on, and the Enter character reaches no window (the box acts
// on the key itself). Returns WM_QUIT's wParam.
int RunMessageLoop(CApp& app);

// The folder an older version left: the product's Chinese name directly under the
// application-data folder.
std::wstring OldProductFolder(const CApp& app);
// Deletes that folder with everything in it when it exists.
void RemoveOldProductFolder(const CApp& app);
// Deletes a folder tree through the shell's file operation (no recycle bin).
void DeleteFolderTree(const std::wstring& path);
