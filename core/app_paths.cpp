// Folder placeholders and the path builder that every file path of kelo goes through.
#include <cwchar>

#include "core/app.h"
#include "core/string_utils.h"
#include "platform/win32/files.h"
#include "platform/win32/module.h"
#include "platform/win32/known_folders.h"

namespace {

struct PlaceholderFolder {
    const wchar_t* name;
    int csidl;
};

// In the order they are filled; "%windir%" and "%systemroot%" both name the Windows folder.
const PlaceholderFolder kPlaceholders[] = {
    {L"%windows%", win::CSIDL_WINDOWS},
    {L"%system%", win::CSIDL_SYSTEM},
    {L"%programfiles%", win::CSIDL_PROGRAM_FILES},
    {L"%commonprogramfiles%", win::CSIDL_PROGRAM_FILES_COMMON},
    {L"%desktop%", win::CSIDL_DESKTOP},
    {L"%common start menu%", win::CSIDL_COMMON_STARTMENU},
    {L"%start menu%", win::CSIDL_STARTMENU},
    {L"%appdata%", win::CSIDL_APPDATA},
    {L"%appdatalocal%", win::CSIDL_LOCAL_APPDATA},
    {L"%windir%", win::CSIDL_WINDOWS},
    {L"%systemroot%", win::CSIDL_WINDOWS},
    {L"%programfiles(x86)%", win::CSIDL_PROGRAM_FILESX86},
    {L"%favorites%", win::CSIDL_FAVORITES},
};

const wchar_t kX86Folder[] = L"program files (x86)";
const wchar_t kPlainFolder[] = L"program files";

}  // namespace

void CApp::InitFolderPlaceholders() {
    for (const PlaceholderFolder& entry : kPlaceholders) {
        wchar_t folder[win::MAX_PATH] = {};
        win::SHGetSpecialFolderPathW(nullptr, folder, entry.csidl, FALSE);
        folderPlaceholders[entry.name] = folder;
    }
}

void CApp::ExpandPathPlaceholders(std::wstring& path) const {
    // A placeholder is found without regard to case; the folder it stands for keeps
    // its own spelling and the rest of the path stays as written, so that a file is
    // made under the very name it is looked up by.
    for (const auto& entry : folderPlaceholders) {
        for (size_t at; (at = ToLowerCopy(path).find(entry.first)) != std::wstring::npos;)
            path.replace(at, entry.first.size(), entry.second);
    }
    // A 32-bit program is given the x86 folder on 64-bit Windows; files of the
    // other folder are found under the plain name.
    const size_t x86 = ToLowerCopy(path).find(kX86Folder);
    if (x86 != std::wstring::npos && win::_waccess_s(path.c_str(), 0) != 0)
        path.erase(x86 + std::wcslen(kPlainFolder), std::wcslen(kX86Folder) - std::wcslen(kPlainFolder));
}

std::wstring BuildPath(const CApp* app, const wchar_t* name) {
    if (name != nullptr && name[0] == L'%' && app != nullptr) {
        std::wstring path = name;
        app->ExpandPathPlaceholders(path);
        return path;
    }
    wchar_t module[win::MAX_PATH] = {};
    win::GetModuleFileNameW(nullptr, module, win::MAX_PATH);
    std::wstring path = module;
    if (name == nullptr) return path;
    // The program's path may also be a Linux path outside every drive.
    const size_t slash = path.find_last_of(L"\\/");
    path.erase(slash == std::wstring::npos ? 0 : slash + 1);
    return path + name;
}
