#include "installer/installer_main.h"

#include "core/log.h"
#include "installer/install_context.h"
#include "installer/option_wnds.h"
#include "core/program_names.h"
#include "installer/unpack.h"
#include "installer/window_group.h"
#include "installer/window_keeper.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/toolkit_log.h"
#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/files.h"
#include "platform/win32/message_box.h"
#include "platform/win32/windows.h"

namespace {

void ToolkitToLog(dui::LogLevel level, const std::wstring& message) {
    switch (level) {
    case dui::LogLevel::Debug: LogDebug(message.c_str()); break;
    case dui::LogLevel::Info: LogInfo(message.c_str()); break;
    case dui::LogLevel::Warn: LogWarn(message.c_str()); break;
    default: LogError(message.c_str()); break;
    }
}

// The per-user folder and its log folder; a log folder that cannot be made is
// shown, and the run goes on without a log.
std::wstring PrepareUserFolders() {
    wchar_t appData[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, TRUE);
    TakeOverEarlierSpellings(appData);
    const std::wstring userFolder = ProgramFolder(appData);
    // Made by their exact names; folders already there stay as they are.
    win::CreateDirectoryW(userFolder.c_str(), nullptr);
    const std::wstring logFolder = userFolder + L"\\log";
    if (!win::CreateDirectoryW(logFolder.c_str(), nullptr) && win::GetLastError() != win::ERROR_ALREADY_EXISTS) {
        const std::wstring text =
            L"创建路径错误, 错误码" + std::to_wstring(win::GetLastError()) + L", 路径" + win::ShownPath(logFolder);
        win::MessageBoxW(nullptr, text.c_str(), L"有问题", win::MB_OK);
    }
    return logFolder;
}

}  // namespace

bool OpenHelpPageIfAsked(const InstallContext& context) {
    if (!context.openHelp || context.cancelled) return false;
    win::Sleep(kHelpPageDelayMs);
    OpenInDefaultBrowser(MakerPage(L"/help.html"));
    return true;
}

CInstallerReadyBar* ShowFirstStage(InstallContext& context) {
    WindowGroup& group = *context.group;
    auto* ready = KeepWindow(new CInstallerReadyBar);
    ready->SetContext(&context);
    ready->Create(L"安装窗口", 0x180);
    auto* choice = KeepWindow(new CInstallerChoiceWnd);
    ready->SetChoicePanel(choice);
    choice->SetContext(&context);
    choice->SetPartner(ready);
    choice->Create(L"chioceWnd", 0x100);

    group.Add(ready->GetHWND(), 0, 0);
    group.Add(choice->GetHWND(), 0, 45);
    ComputeGroupOrigin(group);
    ArrangeGroup(group);
    ready->ShowWindow(true, false);
    choice->ShowWindow(true, false);
    return ready;
}

int RunInstaller(win::HINSTANCE instance) {
    dui::CPaintManagerUI::SetInstance(instance);
    CShadowWnd::SetProgram(ShadowProgram::Installer);
    dui::SetLogHook(ToolkitToLog);

    WindowGroup group;
    InstallContext context;
    context.group = &group;

    const std::wstring logFolder = PrepareUserFolders();
    SetLogThreshold(LOG_LEVEL_DEBUG);
    SetLogPath(logFolder + L"\\install.log");

    ShowFirstStage(context);

    dui::CPaintManagerUI::MessageLoop();

    // An install cut short by the end of the run would leave half a program.
    context.JoinUnpack();
    OpenHelpPageIfAsked(context);
    group.members.clear();
    ReleaseInstallerWindows();
    dui::SetLogHook(nullptr);
    CloseLogFile();
    // A failed install is no success for whatever started the installer.
    return context.unpackState == UnpackState::Failed ? 1 : 0;
}
