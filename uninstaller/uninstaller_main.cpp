#include "uninstaller/uninstaller_main.h"

#include <memory>
#include <string>

#include "platform/http/winhttp.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/windows.h"
#include "platform/win32/shell.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"
#include "ui/shadow_wnd.h"
#include "uninstaller/choice_wnd.h"
#include "uninstaller/removal.h"
#include "uninstaller/reports.h"
#include "uninstaller/uninstall_thread.h"

namespace uninstall {

namespace {

const wchar_t kInstanceMutex[] = L"RUVudadave";

// Runs what the windows posted on their way out (their shadows' closes).
void RunPending() {
    win::MSG msg{};
    for (int guard = 0; guard < 10000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++guard) {
        if (msg.message == win::WM_QUIT) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

// Closes a window still open, with its shadow.
void CloseIfOpen(CBaseShadowWnd* wnd) {
    if (wnd && wnd->GetHWND() && win::IsWindow(wnd->GetHWND())) win::SendMessageW(wnd->GetHWND(), win::WM_CLOSE, 0, 0);
}

}  // namespace

void BeginUninstaller(win::HINSTANCE instance, UninstallerRun& run) {
    run.mutex = win::CreateMutexW(nullptr, FALSE, kInstanceMutex);
    run.keloRan = run.mutex == nullptr || win::GetLastError() == win::ERROR_ALREADY_EXISTS;

    dui::CPaintManagerUI::SetInstance(instance);
    win::SetCrtLocale("Chinese_china.936");
    CShadowWnd::SetProgram(ShadowProgram::Uninstaller);
    // Every stage of a report ends within the time its sender waits for it.
    winhttp::SetDefaultTimeouts({uninstall::kReportWaitMs, uninstall::kReportWaitMs, uninstall::kReportWaitMs});

    run.choice = std::make_unique<CUnInstallerChoiceWnd>();
    run.choice->Create(0x100, 0x100, win::CW_USEDEFAULT);
    run.choice->ShowWindow(true, false);
}

int FinishUninstaller(UninstallerRun& run) {
    const bool started = run.choice && run.choice->Started();
    if (started) {
        // The removal finishes even when its window was closed early.
        if (win::HANDLE worker = run.choice->Worker()) win::WaitForSingleObject(worker, win::INFINITE);
        const RemovalOutcome& outcome = run.choice->Outcome();
        run.removed = outcome.Complete();
        if (run.keloRan) {
            SendToRunningKelo(COPYDATA_UNINSTALL_EXIT);
            win::Sleep(500);
        }
    }
    if (run.choice) {
        // The windows end before their objects do.
        CloseIfOpen(run.choice->ProgressWindow());
        CloseIfOpen(run.choice.get());
        RunPending();
    }
    run.choice.reset();
    // A report still on its way has at most its time bounds left.
    uninstall::WaitForRequests(3 * uninstall::kReportWaitMs);
    if (run.mutex) win::CloseHandle(run.mutex);
    run.mutex = nullptr;
    // An installation that was not found, or that stayed in part, is no success.
    return !started || run.removed ? 0 : 1;
}

int UninstallerMain(win::HINSTANCE instance) {
    UninstallerRun run;
    BeginUninstaller(instance, run);
    dui::CPaintManagerUI::MessageLoop();
    return FinishUninstaller(run);
}

}  // namespace uninstall
