/*
 * Builds each link in memory and saves it as a file in a given folder. CreateInstallShortcuts
 * works out all paths first, then makes its links through CreateShortcut and ignores the result,
 * so a link that fails does not keep the next from being tried.
 */
#include "installer/shortcuts.h"

#include "core/file_utils.h"
#include "core/program_names.h"
#include "platform/win32/files.h"
#include "platform/win32/module.h"
#include "platform/win32/shell_links.h"

bool CreateShortcut(const wchar_t* target, const wchar_t* linkName, const wchar_t* description,
                    const std::wstring& folder, const std::wstring& icon) {
    std::wstring path;
    if (target) {
        path = target;
    } else {
        wchar_t self[win::MAX_PATH] = {};
        win::GetModuleFileNameW(nullptr, self, win::MAX_PATH);
        path = self;
    }
    win::ShellLink link;
    link.SetPath(path.c_str());
    link.SetShowCmd(win::SW_SHOWNORMAL);
    link.SetDescription(description);
    // With an empty icon the link shows the first icon (index 0) of the target itself.
    link.SetIconLocation(icon.empty() ? path.c_str() : icon.c_str(), 0);
    const std::wstring file = JoinPath(folder, linkName ? linkName : L"unknown.lnk");
    return link.Save(file.c_str()) == win::S_OK;
}

void CreateInstallShortcuts(const std::wstring& installFolder) {
    wchar_t desktop[win::MAX_PATH] = {};
    wchar_t programs[win::MAX_PATH] = {};
    // TRUE asks for the folder to be made when it is missing.
    win::SHGetSpecialFolderPathW(nullptr, desktop, win::CSIDL_DESKTOPDIRECTORY, TRUE);
    win::SHGetSpecialFolderPathW(nullptr, programs, win::CSIDL_COMMON_PROGRAMS, TRUE);
    const std::wstring kelo = ProgramPath(installFolder, kKeloProgramName);
    const std::wstring uninstall = ProgramPath(installFolder, kUninstallProgramName);
    const std::wstring icon = ProgramPath(installFolder, kProgramIconName);
    const std::wstring menuFolder = JoinPath(programs, L"柯洛");
    // Made before the uninstaller's link is saved into it; on a repeated install the call fails
    // because the folder exists, and the run goes on.
    win::CreateDirectoryW(menuFolder.c_str(), nullptr);
    CreateShortcut(kelo.c_str(), L"柯洛.lnk", L"柯洛", desktop, icon);
    // Launchers list every entry below the menu, its folders' too: kelo gets one,
    // and the menu folder keeps the uninstaller's.
    CreateShortcut(kelo.c_str(), L"柯洛.lnk", nullptr, programs, icon);
    CreateShortcut(uninstall.c_str(), L"卸载柯洛.lnk", nullptr, menuFolder, icon);
}
