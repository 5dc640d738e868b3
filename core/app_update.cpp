// The update check and the start of the updater; the public address; the guide slots.
#include "core/app.h"

#include <cstdio>

#include "core/app_links.h"
#include "core/app_requests.h"
#include "core/app_startup.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/ui_hooks.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"

namespace {

// In milliseconds, as GetTickCount counts; the age below is in seconds, as _time64 counts.
constexpr win::DWORD kManualCheckInterval = 5000;
constexpr std::int64_t kPublicAddressAge = 300;

// Refuses what could lead out of the folder the name is appended to, or break a quoted argument.
// The test for two dots is broad: "a..b.exe" is refused too.
bool HasUnsafeName(const std::wstring& name) {
    return name.empty() || name.find(L'\\') != std::wstring::npos || name.find(L'/') != std::wstring::npos ||
           name.find(L"..") != std::wstring::npos || name.find(L':') != std::wstring::npos ||
           name.find(L'"') != std::wstring::npos;
}

}  // namespace

// A manual check ignores AUTO_START but is limited to one in five seconds; a refused one does not
// renew the stamp, so repeated clicks do not push the next check back.
void CApp::CheckForUpdate(bool manual) {
    if (manual) {
        const win::DWORD now = win::GetTickCount();
        // With a stamp of 0xFFFFFF00 and a count of 0x00000100 after the wrap, the difference is
        // 0x200, or 512 ms, and the check is refused as it should be.
        if (now - ticks[TICK_MANUAL_UPDATE] < kManualCheckInterval) return;  // unsigned: wrap-safe
        ticks[TICK_MANUAL_UPDATE] = now;
    } else if (!settings->GetBool(L"AUTO_START")) {
        return;
    }
    RequestUpdate(*this);
}

// The arguments are returned unquoted; StartUpdate quotes them when it joins them into one string.
std::vector<std::wstring> CApp::BuildUpdaterArguments(const std::wstring& packagePath, const win::RECT& box) const {
    wchar_t rect[64];
    // Four numbers of at most 11 characters, three commas and the terminator take 48 of the 64
    // places.
    std::swprintf(rect, sizeof rect / sizeof rect[0], L"%ld,%ld,%ld,%ld", static_cast<long>(box.left),
                  static_cast<long>(box.top), static_cast<long>(box.right), static_cast<long>(box.bottom));
    return {L"-p", packagePath, L"-l", BuildPath(nullptr, L""), L"-r", rect};
}

bool CApp::IsSafeUpdatePackage(const std::wstring& packagePath) const {
    // The package's name comes from the server: it must be a plain name in the
    // updates folder.
    // Compared without regard to case, as Windows names are.
    const std::wstring folder = ToLowerCopy(BuildPath(this, L"%appdata%\\Tarnel\\Updates\\"));
    std::wstring lowered = packagePath;
    // Expanded before the comparison because the folder is expanded too; a path still holding
    // %appdata% would not match it.
    ExpandPathPlaceholders(lowered);
    lowered = ToLowerCopy(lowered);
    // A path shorter than the folder differs here as well, so substr below cannot start past the
    // end.
    if (lowered.compare(0, folder.size(), folder) != 0) return false;
    return !HasUnsafeName(lowered.substr(folder.size()));
}

void CApp::ReportUpdaterNotStarted() {
    if (mainWindow != nullptr)
        mainWindow->ShowConfirm(CONFIRM_ID_UPDATER_NOT_STARTED, L"软件更新", 1, L"更新程序未能启动，柯洛将继续运行。");
}

// Prepares the update but does not launch it: after the checks the command is kept in
// pendingUpdate_ and the program is told to exit. TakePendingUpdate and StartUpdater are the two
// halves of the later launch.
void CApp::StartUpdate(const std::wstring& packagePath) {
    // Cleared before the checks, so a refused package is forgotten as well.
    SetUpdatePackagePath(L"");
    const std::wstring updater = BuildPath(this, L"%appdata%\\Tarnel\\update.exe");
    if (win::_waccess_s(updater.c_str(), 0) != 0) {
        LogError((L"The updater is missing: " + win::ShownPath(updater)).c_str());
        ReportUpdaterNotStarted();
        return;
    }
    if (!IsSafeUpdatePackage(packagePath)) {
        LogError((L"Update package refused: " + win::ShownPath(packagePath)).c_str());
        ReportUpdaterNotStarted();
        return;
    }
    // Asked now, while the program can still go on as it was (no quit reported,
    // its requests still answered): the start itself comes once it has ended.
    if (!win::IsProgramFile(updater.c_str())) {
        LogError((L"The updater could not be started (" + std::to_wstring(win::SE_ERR_ACCESSDENIED) +
                  L"): " + win::ShownPath(updater) + L" is no program this system can run")
                     .c_str());
        ReportUpdaterNotStarted();
        return;
    }
    // Stays all zero when there is no box window, and the updater is then given "0,0,0,0".
    win::RECT box{};
    const win::HWND boxWindow = GetMainHwnd();
    if (boxWindow != nullptr) win::GetWindowRect(boxWindow, &box);
    const std::vector<std::wstring> arguments = BuildUpdaterArguments(packagePath, box);
    std::wstring parameters;
    for (const std::wstring& argument : arguments) {
        if (!parameters.empty()) parameters.push_back(L' ');
        parameters += QuoteCommandLineArgument(argument);
    }
    // Stored before ExitProgram is called, so the command is in place whenever the exit comes to
    // take it.
    pendingUpdate_ = PendingUpdate{updater, parameters};
    // An update confirmed while an exit is under way starts once that exit ends,
    // without reporting twice.
    if (!exiting_) ExitProgram();
}

// Empties the slot as it reads it: a second call yields an empty updater path, for which
// StartUpdater returns false without starting anything.
CApp::PendingUpdate CApp::TakePendingUpdate() {
    PendingUpdate taken = pendingUpdate_;
    pendingUpdate_ = PendingUpdate{};
    return taken;
}

bool StartUpdater(const CApp::PendingUpdate& update) {
    if (update.updater.empty()) return false;
    const auto started = reinterpret_cast<std::intptr_t>(win::ShellExecuteW(
        nullptr, L"open", update.updater.c_str(), update.parameters.c_str(), nullptr, win::SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32; smaller ones are error codes, such as 2
    // for a file not found.
    if (started <= 32) {
        LogError((L"The updater could not be started (" + std::to_wstring(started) +
                  L"): " + win::ShownPath(update.updater))
                     .c_str());
        return false;
    }
    LogInfo((L"Started the updater " + win::ShownPath(update.updater) + L" " + update.parameters).c_str());
    return true;
}

std::wstring CApp::GetPublicAddress() {
    const std::int64_t now = win::_time64(nullptr);
    bool stale;
    {
        std::lock_guard<std::mutex> lock(answerLock);
        // An address exactly 300 seconds old still counts as fresh; at 301 it is asked for again.
        stale = publicAddress.empty() || now - publicAddressTime > kPublicAddressAge;
    }
    if (stale) {
        dui::CStdPtrArray params;
        // Sent without answerLock held, so other threads can use the guarded values while the
        // request runs.
        SendRequestTo(*this, L"IPRequestComm", settings->GetString(L"PUBLIC_ADDRESS_PAGE"), &params, true);
        std::lock_guard<std::mutex> lock(answerLock);
        // Stamped even if the request brought nothing: an older address then serves another 300
        // seconds, while an empty one is asked for again at the next call.
        publicAddressTime = now;
    }
    std::lock_guard<std::mutex> lock(answerLock);
    return publicAddress;
}

void CApp::CreateGuidePrompts() {
    if (guidePromptsBuilt) return;
    UiHooks& hooks = GetUiHooks();
    // Slots count from 1, so guidePrompts[0] is not filled here. Without the hook a slot still
    // gets its index.
    for (int i = 1; i <= 5; ++i) {
        guidePrompts[i] = new GuidePromptSlot;
        guidePrompts[i]->index = i;
        if (hooks.makeGuidePrompt) guidePrompts[i]->prompt = hooks.makeGuidePrompt(this, userPanelHwnd);
    }
    guidePromptsBuilt = true;
}
