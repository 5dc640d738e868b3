// Shut-down: the quit reports and the orders in which the exit paths run.
#include "core/app.h"

#include <chrono>
#include <thread>

#include "core/app_requests.h"
#include "core/log.h"
#include "core/sqlite_helper.h"
#include "core/thread_registry.h"
#include "core/ui_hooks.h"
#include "core/window_messages.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/messages.h"

void CApp::SendQuitReports() {
    if (loggedIn) {
        // The user stays remembered locally for the next start.
        SendTexts(*this, L"LogoutComm", {userName}, true);
    }
    // The counters are taken whole (the report empties them); a web-service worker
    // that counts meanwhile starts them again.
    std::map<std::wstring, int> counters;
    {
        std::lock_guard<std::mutex> guard(featureLock);
        counters.swap(featureCounters);
    }
    long long total = 0;
    for (const auto& counter : counters) total += counter.second;
    if (!counters.empty() && total != 0) {
        dui::CStdPtrArray params;
        params.Add(&counters);
        SendRequest(*this, L"StatsComm", &params, true);
    }
    quitting = true;
    std::wstring proxy;
    std::wstring machine;
    {
        std::lock_guard<std::recursive_mutex> guard(identityLock);
        if (commCode.empty()) GetCommCode();
        proxy = proxyCode;
        machine = machineId;
    }
    SendTexts(*this, L"QuitComm", {proxy, machine}, true);
}

void CApp::CommitEditedFields() {
    for (win::HWND h : windowList.Handles()) win::SendMessageW(h, UM_COMMIT_FIELDS, 0, 0);
}

void CApp::ExitProgram() {
    // Quit requests may come in a row (the uninstaller sends two, a second start may
    // come meanwhile): the reports go once and the counts are not sent twice.
    if (exiting_) return;
    exiting_ = true;
    // A database another program holds must not hold up the end.
    CSqliteHelper::EndOtherThreadsWaits(true);
    // The box's rectangle goes into the settings before they are saved, and the
    // memos are saved as the box closes: the stop below asks every worker to end
    // at once, so nothing the exit keeps waits on one. A logged-in user's upload
    // has the quit reports' time to go out.
    if (mainWindow != nullptr) {
        mainWindow->SaveRect();
        mainWindow->Close();
    }
    CommitEditedFields();
    SaveSettings();
    SendQuitReports();
    if (mainWindow != nullptr) mainWindow->RemoveTrayIcon();
    threadRegistry->StopAll();
    win::PostQuitMessage(0);
}

void CApp::StopWorkers() {
    if (!threadRegistry) return;
    threadRegistry->StopAll();
    // Workers told to stop end on their own; what they use must outlive them, so the
    // application object waits a little longer for them (in real time: the process is
    // ending) before it frees anything.
    for (int i = 0; i < 300 && threadRegistry->LiveWorkerCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (threadRegistry->LiveWorkerCount() != 0) LogWarn(L"Workers still running at exit");
}
