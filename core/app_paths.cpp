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

// The user's home, written as the folder above the desktop.
const wchar_t kAboveDesktop[] = L"%desktop%\\..";

const wchar_t kX86Folder[] = L"program files (x86)";
const wchar_t kPlainFolder[] = L"program files";

}  // namespace

void CApp::InitFolderPlaceholders() {
    for (const PlaceholderFolder& entry : kPlaceholders) {
        wchar_t folder[win::MAX_PATH] = {};
        win::SHGetSpecialFolderPathW(nullptr, folder, entry.csidl, FALSE);
        folderPlaceholders[entry.name] = folder;
    }
    // Locations written for the user's home as the folder above the desktop, as
    // on Windows, where the desktop always sits in the user's profile folder.
    // Here the desktop is wherever the user's folder settings put it.
    wchar_t profile[win::MAX_PATH] = {};
    win::SHGetSpecialFolderPathW(nullptr, profile, win::CSIDL_PROFILE, FALSE);
    folderPlaceholders[kAboveDesktop] = profile;
}

void CApp::ExpandPathPlaceholders(std::wstring& path) const {
    // One pass from left to right: the folders put in are never searched again,
    // so a folder whose own name holds a placeholder ("/home/a/%appdata%") stays
    // as it is. A placeholder is found without regard to case; the folder it
    // stands for keeps its own spelling and the rest of the path stays as
    // written, so that a file is made under the very name it is looked up by.
    const std::wstring lowered = ToLowerCopy(path);
    std::wstring expanded;
    size_t copied = 0;
    for (size_t at = lowered.find(L'%'); at != std::wstring::npos; at = lowered.find(L'%', at)) {
        const std::pair<const std::wstring, std::wstring>* match = nullptr;
        for (const auto& entry : folderPlaceholders) {
            if (lowered.compare(at, entry.first.size(), entry.first) != 0) continue;
            const size_t end = at + entry.first.size();
            // The folder above the desktop is a whole component: "%desktop%\..x" is not it.
            if (entry.first == kAboveDesktop && end < lowered.size() && lowered[end] != L'\\' && lowered[end] != L'/')
                continue;
            if (!match || entry.first.size() > match->first.size()) match = &entry;
        }
        if (!match) {
            ++at;
            continue;
        }
        expanded.append(path, copied, at - copied);
        expanded += match->second;
        at += match->first.size();
        copied = at;
    }
    if (copied != 0) {
        expanded.append(path, copied, std::wstring::npos);
        path = std::move(expanded);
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
