// kelo-box: the search box program, which kelo (front.cpp) becomes when no box
// runs yet. wWinMain runs the whole life of the program: the single-instance
// rule, the application object and the box, the message loop, and the end in an
// order in which nothing is used after it is gone.

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "core/app_startup.h"
#include "core/local_db.h"
#include "core/log.h"
#include "core/program_names.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/toolkit/paint_manager.h"
#include "programs/kelo/links.h"
#include "ui/box_wnd.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/error.h"
#include "platform/win32/gdi.h"
#include "platform/win32/handles.h"
#include "platform/win32/heap.h"
#include "platform/win32/input.h"
#include "platform/win32/ipc.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/restart.h"
#include "platform/win32/session.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"

namespace {

// The mark of the kelo that starts again after its updater could not be
// started, so that it tells the user why it is still there.
constexpr char kUpdaterNotStartedMark[] = "KELO_UPDATER_NOT_STARTED";
// This start follows an update whose updater did not start.
bool g_afterFailedUpdate = false;
// The updater of the confirmed update did not start once this kelo had ended.
bool g_updaterFailed = false;

// Ctrl+C in the terminal asks the running box to quit, as `kelo quit` does.
win::BOOL QuitOnInterrupt(win::DWORD) {
    const win::HWND box = win::FindWindowW(CBoxWnd::ClassName(), nullptr);
    if (box == nullptr) return FALSE;
    win::COPYDATASTRUCT data{COPYDATA_COMMAND_LINE, 0, nullptr};
    win::SendMessageW(box, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
    return TRUE;
}

// Another instance runs: hand it the command line and end.
int HandToRunningInstance(win::HWND runningBox, CommandLineMessage& message) {
    AddressToRunningBox(message);
    win::SendMessageW(runningBox, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&message.data));
    return 0;
}

// The first text drawn in a process pays for the font set-up (the font
// configuration read, the font file loaded, its first glyphs made). Done once on
// another thread while the display opens and the box is built, the box's first
// picture waits less for it. The text engine itself is set up once, on whichever
// thread draws or measures first (win::InitTextEngine), usually this one.
std::thread WarmUpText() {
    return std::thread([] {
        const win::HDC dc = win::CreateCompatibleDC(nullptr);
        const win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, 200, 24);
        const win::HGDIOBJ oldBitmap = win::SelectObject(dc, bitmap);
        const win::HFONT font = win::CreateFontW(-12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 1, 0, 0, 0, 0, L"微软雅黑");
        const win::HGDIOBJ oldFont = win::SelectObject(dc, font);
        const wchar_t sample[] = L"输入网址或搜索内容 kelo 0123";
        win::TextOutW(dc, 0, 0, sample, static_cast<int>(std::wcslen(sample)));
        win::SelectObject(dc, oldFont);
        win::SelectObject(dc, oldBitmap);
        win::DeleteObject(font);
        win::DeleteObject(bitmap);
        win::DeleteDC(dc);
    });
}

void RestoreMemos(CApp& app) {
    UiHooks& hooks = GetUiHooks();
    if (!hooks.makeMemoManager) return;
    app.memoManager = hooks.makeMemoManager(&app);
    std::vector<MemoRecord> memos;
    if (app.localDb) app.localDb->LoadMemos(memos);
    if (hooks.restoreMemo)
        for (const MemoRecord& memo : memos) hooks.restoreMemo(&app, memo);
    if (hooks.setMemoCount) hooks.setMemoCount(app.memoManager, static_cast<int>(memos.size()));
}

}  // namespace

int wWinMain(win::HINSTANCE instance, win::HINSTANCE, wchar_t* commandLine, int) {
    // Before any thread of ours starts: the locale is set once, not under them.
    win::backend::SetInputLocale();
    RegisterKeloClasses();
    const win::HWND runningBox = win::FindWindowW(CBoxWnd::ClassName(), nullptr);
    CommandLineMessage message;
    BuildCommandLineMessage(commandLine, message);

    const win::HANDLE instanceMutex = win::CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    if (instanceMutex == nullptr)
        LogEarlyStartError(L"The instance lock cannot be made, so this start ends: " + win::NamedMutexFailure());
    if (instanceMutex == nullptr || win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
        if (instanceMutex != nullptr) win::CloseHandle(instanceMutex);
        return HandToRunningInstance(runningBox, message);
    }

    // The settings and plug-ins load before the box names the log: what they
    // report waits for it.
    KeepLogLinesUntilOpen();
    std::thread warmUp = WarmUpText();
    win::backend::OpenDisplay(win::backend::InputMethodOpen::kWhenIdle);
    win::SetConsoleCtrlHandler(QuitOnInterrupt, TRUE);
    dui::CPaintManagerUI::SetInstance(instance);
    win::SetCrtLocale("Chinese_china.936");
    LinkKeloLayers();
    int exitCode = 0;
    CApp::PendingUpdate update;
    {
        auto app = std::make_unique<CApp>();
        auto* box = new CBoxWnd(app.get());
        app->mainWindow = box;
        box->Create(instance);
        box->PlaceBox();
        box->ShowWindow(true, false);
        // The box is drawn as the user set it up (channel, frame, transparency) and
        // takes its hot key, then drawn at once: the guide, the memos and the tray
        // take longer to make than the box, and the box is what the user waits for.
        app->ApplyShownSettings();
        win::UpdateWindow(box->GetHWND());
        // Typing right after a start the user asked for, or on a desktop where
        // nobody has the keyboard, reaches the box; a program the user types in
        // keeps the keyboard.
        if (win::StartMayTakeKeyboard()) box->ShowBox();

        if ((app->GetSettings().GetInt(L"FIRST_PROMPT") & 1) == 0 && !IsWindowCovered(box->GetHWND(), true))
            win::SendMessageW(box->GetHWND(), UM_GUIDE_STEP, 1, 0);
        RestoreMemos(*app);
        app->noUpdateCheckAtStart = g_afterFailedUpdate;
        box->StartTray(instance);
        // Finding the desktop's browser starts a program and takes long.
        app->FindDefaultBrowser();
        win::SetTimer(box->GetHWND(), TIMER_DAILY_CHECK, DAILY_CHECK_PERIOD, nullptr);
        if (message.hasArgument) {
            // Started with an argument and no other instance: quit once the loop runs.
            message.data.dwData = COPYDATA_COMMAND_LINE;
            win::SendMessageW(box->GetHWND(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&message.data));
        }
        RemoveOldProductFolder(*app);
        LogInfo(L"Started");
        if (g_afterFailedUpdate) {
            LogInfo(L"Running on: the updater could not be started");
            app->ReportUpdaterNotStarted();
        }

        exitCode = RunMessageLoop(*app);

        win::KillTimer(box->GetHWND(), TIMER_DAILY_CHECK);
        win::UnregisterHotKey(box->GetHWND(), HOTKEY_SHIFT_ENTER);
        win::UnregisterHotKey(box->GetHWND(), HOTKEY_DOUBLE_ALT);
        win::UnregisterHotKey(box->GetHWND(), HOTKEY_TOGGLE_BOX);
        // Workers stopped at once may still be ending and may still ask for the box:
        // they are waited for (bounded) before it goes.
        app->StopWorkers();
        app->mainWindow = nullptr;
        delete box;
        update = app->TakePendingUpdate();
        app.reset();
    }
    // Released only after the last settings and database writes, so that a new start
    // never reads a half-written file.
    win::CloseHandle(instanceMutex);
    // Only now, with nothing of this instance left (lock, box, tray, hot keys): a
    // kelo the updater starts again becomes the instance instead of being handed
    // to this one.
    g_updaterFailed = !update.updater.empty() && !StartUpdater(update);
    warmUp.join();
    win::backend::CloseDisplay();
    return exitCode;
}

// The process entry: the arguments become the command line that wWinMain gets (the
// text after the program's name, each argument quoted as the system would need it).
int main(int argc, char** argv) {
    // The start's large passing buffers (settings, layouts, pictures) are given back
    // when freed: left to grow, the threshold keeps them in the heap for good.
    win::ReturnLargeBlocksWhenFreed(128 * 1024);
    // The box idles most of its life: the pages of a heap per worker would stay.
    win::ShareHeapsAmongThreads(2);
    g_afterFailedUpdate = win::TakeRestartMark(kUpdaterNotStartedMark);
    win::InstallSessionEnd();
    const std::wstring commandLine = CommandLineFromArguments(argc, argv);
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    const int exitCode = wWinMain(win::GetModuleHandleW(nullptr), nullptr, buffer.data(), win::SW_SHOWNORMAL);
    if (!g_updaterFailed) return exitCode;
    // The user agreed to an update that did not come: kelo is not left ended
    // without a word. It starts again as this same process, with no argument, and
    // says why it is still there.
    win::RestartProgram(kUpdaterNotStartedMark);
    LogError((L"kelo could not start again after the updater failed: " + NarrowToWide(std::strerror(errno))).c_str());
    return exitCode;
}
