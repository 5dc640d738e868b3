#include "uninstaller/uninstall_thread.h"

#include <memory>

#include "core/autostart.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/ipc.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "uninstaller/progress_wnd.h"
#include "uninstaller/removal.h"
#include "uninstaller/reports.h"

namespace uninstall {

namespace {

const wchar_t kInstanceMutex[] = L"RUVudadave";

void Step(win::HWND progress, int value) {
    win::PostMessageW(progress, UM_UNINSTALL_PROGRESS, static_cast<win::WPARAM>(value), 0);
}

void Run(win::HWND progress, int from, int to, win::DWORD pause) {
    for (int v = from; v < to; v += 3) {
        Step(progress, v);
        win::Sleep(pause);
    }
}

}  // namespace

void SendToRunningKelo(std::uintptr_t code) {
    const win::HWND box = win::FindWindowW(L"BoxWnd", nullptr);
    if (!box) return;
    win::COPYDATASTRUCT data{code, 0, nullptr};
    win::SendMessageW(box, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
}

win::DWORD UninstallThreadProc(void* raw) {
    std::unique_ptr<UninstallThreadParam> param(static_cast<UninstallThreadParam*>(raw));
    const win::HWND progress = param->progressWindow;

    const win::HANDLE mutex = win::CreateMutexW(nullptr, FALSE, kInstanceMutex);
    const bool keloRuns = mutex == nullptr || win::GetLastError() == win::ERROR_ALREADY_EXISTS;
    if (mutex) win::CloseHandle(mutex);
    if (keloRuns) SendToRunningKelo(COPYDATA_UNINSTALL_START);
    win::Sleep(200);
    Run(progress, 0, 150, 8);
    win::Sleep(150);

    // The request thread may outlive this worker: the object lives with the process.
    static uninstall::UninstallComm report;
    dui::CStdPtrArray params;
    params.Add(&param->reason);
    report.Send(&params, 1);

    Run(progress, 150, 200, 3);
    win::Sleep(300);
    RemoveAutoStart();
    if (param->deleteUserData) uninstall::RemovePerUserFolder();
    Run(progress, 200, 300, 10);
    uninstall::RemoveLinks();
    Step(progress, kUninstallProgressMax);
    win::Sleep(300);
    // After the last step: the window shows the end button on its next timer tick.
    win::PostMessageW(progress, UM_UNINSTALL_DONE, 0, 0);
    return 0;
}

}  // namespace uninstall
