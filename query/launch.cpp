#include "query/launch.h"

#include "core/app.h"
#include "core/log.h"
#include "core/window_messages.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "query/channel.h"
#include "query/handover.h"
#include "query/log_text.h"
#include "query/query_handler.h"
#include "query/worker.h"

namespace {

constexpr int SHELL_FILE_NOT_FOUND = 2;

// A launcher the desktop does not trust yet is refused by the shell: the user
// can do something about it, so the box tells them, as it does of a missing file.
void TellLauncherUntrusted(CApp* app, const std::wstring& path) {
    LogWarn(FormatLogText(L"Launcher not started, it is not trusted: " + win::ShownPath(path)).c_str());
    SendToBox(app, UM_LAUNCHER_UNTRUSTED, static_cast<win::WPARAM>(HandOverText(app, path)), 0);
}

}  // namespace

void LaunchSoftware(CApp* app, const std::wstring& path) {
    // The worker gets its own copy of the text the user ran: the UI thread goes on
    // writing the current input while the program starts.
    const std::wstring input = app ? app->currentInput.text : std::wstring();
    if (win::HANDLE worker = StartWorker(app, LaunchSoftwareThread, {{L"locate", path}, {L"input", input}})) {
        win::CloseHandle(worker);
    }
}

win::DWORD LaunchSoftwareThread(void* param) {
    CApp* app = WorkerApp(param);
    const std::wstring path = WorkerText(param, L"locate");
    const std::wstring input = WorkerText(param, L"input");
    const win::INT_PTR r = reinterpret_cast<win::INT_PTR>(
        win::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL));
    if (r >= 32) {
        user_in record;
        record.text = input;
        AppChannel channel;
        dui::CStdPtrArray params;
        params.Add(&record);
        params.Add(reinterpret_cast<void*>(static_cast<win::INT_PTR>(RECORD_KIND_APP)));
        params.Add(static_cast<CChannel*>(&channel));
        CQueryHandler::SendComm(L"RecordsComm", app ? app->GetQueryHandler() : nullptr, &params, false);
    } else if (r == SHELL_FILE_NOT_FOUND) {
        SendToBox(app, UM_FILE_NOT_FOUND, static_cast<win::WPARAM>(HandOverText(app, path)), 0);
    } else if (r == win::SE_ERR_ACCESSDENIED) {
        TellLauncherUntrusted(app, path);
    } else {
        LogError(FormatLogText(L"Error when open software at " + win::ShownPath(path) + L" with code " +
                               std::to_wstring(r))
                     .c_str());
    }
    win::Sleep(500);
    EndWorker(param);
    return static_cast<win::DWORD>(r);
}

void OpenLocation(CApp* app, const std::wstring& path) {
    if (win::HANDLE worker = StartWorker(app, OpenLocationThread, {{L"locate", path}})) win::CloseHandle(worker);
}

win::DWORD OpenLocationThread(void* param) {
    const std::wstring path = WorkerText(param, L"locate");
    const win::INT_PTR r = reinterpret_cast<win::INT_PTR>(
        win::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL));
    if (r == win::SE_ERR_ACCESSDENIED) TellLauncherUntrusted(WorkerApp(param), path);
    win::Sleep(500);
    EndWorker(param);
    return 0;
}
