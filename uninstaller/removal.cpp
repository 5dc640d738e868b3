#include "uninstaller/removal.h"

#include "core/app_startup.h"
#include "core/file_utils.h"
#include "installer/program_names.h"
#include "platform/win32/files.h"
#include "platform/win32/known_folders.h"

namespace uninstall {

namespace {

bool SpecialFolder(int csidl, std::wstring& out) {
    wchar_t path[win::MAX_PATH] = {};
    if (!win::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) || path[0] == 0) return false;
    out = path;
    return true;
}

void RemoveBelow(int csidl, const wchar_t* name) {
    std::wstring folder;
    if (SpecialFolder(csidl, folder)) DeleteFolderTree(JoinPath(folder, name));
}

bool IsFile(const std::wstring& path) {
    const win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

void RemovePerUserFolder() { RemoveBelow(win::CSIDL_APPDATA, kProductFolder); }

void RemoveLinks() {
    RemoveBelow(win::CSIDL_DESKTOPDIRECTORY, L"柯洛.lnk");
    RemoveBelow(win::CSIDL_PROGRAMS, L"柯洛");
    RemoveBelow(win::CSIDL_PROGRAMS, L"柯洛.lnk");
    RemoveBelow(win::CSIDL_COMMON_PROGRAMS, L"柯洛");
    RemoveBelow(win::CSIDL_COMMON_PROGRAMS, L"柯洛.lnk");
}

bool IsInstallationFolder(const std::wstring& folder, const std::wstring& ownPath) {
    const size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos || folder.substr(slash + 1) != kProductFolder) return false;
    if (ownPath.size() <= folder.size() + 1 || ownPath.compare(0, folder.size(), folder) != 0 ||
        ownPath[folder.size()] != L'\\' || ownPath.find_first_of(L"\\/", folder.size() + 1) != std::wstring::npos)
        return false;
    const win::DWORD attributes = win::GetFileAttributesW(folder.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    // The running program is the installed uninstaller, not some other program put there.
    if (ownPath != JoinPath(folder, kUninstallProgramName)) return false;
    return IsFile(ownPath) && IsFile(JoinPath(folder, kKeloProgramName));
}

bool RemoveProgramFolder(const std::wstring& ownPath) {
    const size_t slash = ownPath.find_last_of(L'\\');
    if (slash == std::wstring::npos) return false;
    const std::wstring folder = ownPath.substr(0, slash);
    if (!IsInstallationFolder(folder, ownPath)) return false;
    DeleteFolderTree(folder);
    return win::GetFileAttributesW(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES;
}

}  // namespace uninstall
