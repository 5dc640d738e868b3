#include "uninstaller/uninstall_thread.h"

#include <memory>
#include <vector>

#include "core/autostart.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/handles.h"
#include "platform/win32/ipc.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/shell.h"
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

constexpr win::LONG kShcneDelete = 0x00000004;
constexpr win::UINT kShcnfPath = 0x0005;
// The longest path the system takes.
constexpr size_t kLongestPath = 32767;

}  // namespace

std::wstring EndBarText(const RemovalOutcome& outcome) {
    if (!outcome.installation) return L"未找到安装文件夹, 程序文件未删除, 点击退出";
    std::wstring text;
    auto add = [&](const std::wstring& part) { text += (text.empty() ? L"" : L"; ") + part; };
    if (!outcome.stayed.empty())
        add(L"有" + std::to_wstring(outcome.stayed.size()) + L"个程序文件未能删除: " + RemovalFailureText(outcome.error));
    if (outcome.personalError != 0) add(L"个人配置未能删除: " + RemovalFailureText(outcome.personalError));
    if (!outcome.links.empty())
        add(L"有" + std::to_wstring(outcome.links.size()) + L"个快捷方式未能删除: " +
            RemovalFailureText(outcome.links.front().error));
    return text;
}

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
    // The program's own path as long as the system has it: a cut one would name
    // no installation and the removal would do nothing.
    std::vector<wchar_t> own(kLongestPath + 1, 0);
    const win::DWORD n = win::GetModuleFileNameW(nullptr, own.data(), static_cast<win::DWORD>(own.size()));
    const std::wstring ownPath = n > 0 && n < own.size() ? std::wstring(own.data(), n) : std::wstring();
    const size_t slash = ownPath.find_last_of(L'\\');
    const std::wstring programFolder = slash == std::wstring::npos ? std::wstring() : ownPath.substr(0, slash);
    // The program first: an entry goes only with the program it starts, so a
    // program that stays keeps what starts and uninstalls it.
    RemovalOutcome outcome = RemoveInstallation(ownPath);
    win::SHChangeNotify(kShcneDelete, kShcnfPath, ownPath.c_str(), nullptr);
    RemoveAutoStartOf(programFolder);
    if (param->deleteUserData) outcome.personalError = uninstall::RemovePerUserFolder();
    Run(progress, 200, 300, 10);
    outcome.links = uninstall::RemoveLinks(programFolder);
    if (param->deleteUserData) uninstall::RemoveOwnKeys();
    if (param->outcome) *param->outcome = outcome;
    Step(progress, kUninstallProgressMax);
    win::Sleep(300);
    // After the last step: the window shows the end button on its next timer tick,
    // with what stayed and why when not everything went.
    const std::wstring text = EndBarText(outcome);
    auto* shown = text.empty() ? nullptr : new std::wstring(text);
    if (!win::PostMessageW(progress, UM_UNINSTALL_DONE, 0, reinterpret_cast<win::LPARAM>(shown))) delete shown;
    return 0;
}

}  // namespace uninstall
