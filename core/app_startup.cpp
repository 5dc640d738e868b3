/*
 * Does the start-up work that runs beside the windows. StartStartupThread hands a ThreadRecord to
 * the thread registry, which runs StartupThreadProc; that worker settles the proxy code, may send
 * the setup report and may ask for an update. RunMessageLoop asks for the same update from the
 * daily timer on the UI thread. The worker tests app.quitting before the report and before the
 * update request, since the user can quit while it runs. LogEarlyStartError needs no CApp and sets
 * up the log itself.
 */
#include "core/app_startup.h"

#include "core/program_names.h"

#include <cstdio>

#include "core/app.h"
#include "core/app_requests.h"
#include "core/log.h"
#include "core/local_db.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/files.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/messages.h"
#include "platform/win32/shell.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"

namespace {

const wchar_t kOldFolderName[] = L"柯洛";

}  // namespace

void LogEarlyStartError(const std::wstring& message) {
    std::fprintf(stderr, "kelo: %s\n", WideToUtf8(message).c_str());
    wchar_t appData[win::MAX_PATH] = {};
    // Without this folder the message has gone to standard error alone.
    if (!win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE)) return;
    // The folders the box writes its log into later.
    TakeOverEarlierSpellings(appData);
    std::wstring folder = appData;
    // _wmkdir makes one level at a time, so the product folder comes before its log folder. A
    // folder that exists already makes the call fail, which does no harm here.
    for (const std::wstring& sub : {L"\\" + std::wstring(kProductFolder), std::wstring(L"\\log")}) {
        folder += sub;
        win::_wmkdir(folder.c_str());
    }
    SetLogThreshold(0);
    SetLogPath(folder + L"\\zq.log");
    LogError(message.c_str());
}

win::DWORD StartupThreadProc(void* parameter) {
    auto* record = static_cast<ThreadRecord*>(parameter);
    CApp& app = *record->app;
    const win::DWORD self = record->threadId;
    CLocalDb* programDb = app.GetProgramDb();
    std::wstring code = app.ReadProxyFile();
    programDb->SyncProxyCode(code);
    // A code still empty after the sync leaves the one the application holds.
    if (!code.empty()) app.SetProxyCode(code);
    // A start-up that the user already ended (the browser scan may hold the user
    // database meanwhile) sends no report after the quit report; the setup report
    // then goes at the next start.
    if (!app.quitting && programDb->IsFirstSetup()) {
        const std::wstring machine = app.GetMachineId();
        const std::wstring proxy = app.GetProxyCode();
        const std::wstring comm = app.GetCommCode();
        // Asked again, as the user may quit while the three values are gathered.
        if (!app.quitting) SendTexts(app, L"SetupComm", {machine, proxy, comm}, false);
    }
    if (!app.quitting && !app.noUpdateCheckAtStart && app.GetSettings().GetBool(L"AUTO_START")) RequestUpdate(app);
    // Comes last: after it the worker touches neither app nor the record.
    app.GetThreadRegistry().RemoveTask(self);
    return 0;
}

void StartStartupThread(CApp& app) {
    auto* record = new ThreadRecord();
    record->app = &app;
    app.GetThreadRegistry().StartWorker(record, &StartupThreadProc);
}

int RunMessageLoop(CApp& app) {
    win::MSG msg{};
    win::BOOL result;
    // GetMessageW returns 0 for WM_QUIT but -1 for an error, so a plain truth test would dispatch
    // a message that was not filled in.
    while ((result = win::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (result == -1) return 0;
        if (msg.message == win::WM_TIMER && msg.wParam == TIMER_DAILY_CHECK &&
            app.GetSettings().GetBool(L"AUTO_START"))
            RequestUpdate(app);
        win::TranslateMessage(&msg);
        // TranslateMessage posts WM_CHAR as a message of its own, so the key-down of Enter has
        // still been dispatched.
        if (msg.message == win::WM_CHAR && msg.wParam == 13) continue;
        win::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

std::wstring OldProductFolder(const CApp& app) {
    // Only the product's own folder directly under the application-data folder.
    return BuildPath(&app, L"%appdata%") + L"\\" + kOldFolderName;
}

void RemoveOldProductFolder(const CApp& app) {
    const std::wstring folder = OldProductFolder(app);
    // Mode 0 asks whether the path exists, not whether it may be written.
    if (win::_waccess_s(folder.c_str(), 0) == 0) DeleteFolderTree(folder);
}

void DeleteFolderTree(const std::wstring& path) {
    std::wstring from = path;
    from.push_back(L'\0');  // a list of one name, ending in two NULs
    win::SHFILEOPSTRUCTW operation{};
    operation.wFunc = win::FO_DELETE;
    operation.pFrom = from.c_str();
    operation.pTo = nullptr;
    operation.fFlags = 0x214;  // FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR, no undo
    win::SHFileOperationW(&operation);
}
