// Pieces of kelo's start-up that run besides the windows: the command-line message of
// a second start, the start-up worker, and the removal of an older version's folder.
#pragma once

#include <string>

#include "platform/win32/messages.h"

class CApp;

// WM_COPYDATA codes that other processes send to the box.
constexpr std::uintptr_t COPYDATA_COMMAND_LINE = 0;     // a second start with an argument: quit
constexpr std::uintptr_t COPYDATA_UNINSTALL_EXIT = 100;  // the uninstaller's window has closed: quit
constexpr std::uintptr_t COPYDATA_UNINSTALL_START = 110; // the uninstaller starts removing: quit
constexpr std::uintptr_t COPYDATA_SHOW = 111;            // a second start without argument: show the box

// The WM_COPYDATA that a start sends about its command line: code 0 with the argument
// (its quoting removed) as UTF-16 without a terminating zero, or, for an empty command
// line or one starting with '-', no text (the code becomes 111 when another instance
// is to show its box).
struct CommandLineMessage {
    bool hasArgument = false;
    std::u16string text;
    win::COPYDATASTRUCT data{};
};
// commandLine is edited in place (its quotes are stripped) and must outlive message.
void BuildCommandLineMessage(wchar_t* commandLine, CommandLineMessage& message);

// One argument quoted so that the system's split of a command line gives it back
// unchanged (blanks and quotes grouped, backslashes before a quote doubled).
std::wstring QuoteCommandLineArgument(const std::wstring& argument);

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
