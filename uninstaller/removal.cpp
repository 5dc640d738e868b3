#include "uninstaller/removal.h"

#include <algorithm>
#include <cstdio>

#include "core/app_startup.h"
#include "core/file_utils.h"
#include "core/install_manifest.h"
#include "core/log.h"
#include "core/program_names.h"
#include "platform/win32/files.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/resources.h"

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

std::wstring Native(const std::wstring& folder, std::wstring relative) {
    std::replace(relative.begin(), relative.end(), L'/', L'\\');
    while (!relative.empty() && relative.back() == L'\\') relative.pop_back();
    return relative.empty() || relative == L"." ? folder : JoinPath(folder, relative.c_str());
}

// The program folder itself ("./") is the shallowest of all.
size_t Depth(const std::wstring& entry) {
    return entry == L"./" ? 0 : static_cast<size_t>(std::count(entry.begin(), entry.end(), L'/'));
}

// The uninstaller writes no log of its own; what it keeps goes to the per-user
// log folder when that is still there, and to the standard error stream.
void ReportKept(const std::wstring& folder, const std::vector<std::wstring>& kept, const wchar_t* why) {
    if (kept.empty()) return;
    wchar_t appData[win::MAX_PATH] = {};
    const bool logFolder = win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, FALSE) &&
                           win::_waccess_s(ProgramPath(appData, L"log").c_str(), 0) == 0;
    const std::wstring before = GetLogPath();
    if (logFolder) SetLogPath(ProgramPath(appData, L"log\\uninstall.log"));
    for (const std::wstring& entry : kept) {
        const std::wstring path = Native(folder, entry);
        std::fprintf(stderr, "uninstall: %s%s\n", win::PathToUtf8(why).c_str(), win::ToLinuxPathExact(path).c_str());
        if (logFolder) LogInfo((why + win::ShownPath(path)).c_str());
    }
    if (logFolder) {
        CloseLogFile();
        SetLogPath(before);
    }
}

bool IsFile(const std::wstring& path) {
    const win::DWORD attributes = win::GetFileAttributesW(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsLink(win::DWORD attributes) {
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What stands at entry (a plain manifest entry) below folder, when each name on
// the way is a folder and none, the last one included, is a link; otherwise
// INVALID_FILE_ATTRIBUTES. A link inside is the user's: neither it nor what it
// leads to is the installation's.
win::DWORD PlainAttributes(const std::wstring& folder, const std::wstring& entry) {
    if (entry == L"./") return win::GetFileAttributesW(folder.c_str());
    std::wstring path = folder;
    win::DWORD attributes = win::FILE_ATTRIBUTE_DIRECTORY;
    for (size_t start = 0; start < entry.size();) {
        if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) return win::INVALID_FILE_ATTRIBUTES;
        size_t end = entry.find(L'/', start);
        if (end == std::wstring::npos) end = entry.size();
        path = JoinPath(path, entry.substr(start, end - start).c_str());
        attributes = win::GetFileAttributesW(path.c_str());
        if (attributes == win::INVALID_FILE_ATTRIBUTES || IsLink(attributes)) return win::INVALID_FILE_ATTRIBUTES;
        start = end + 1;
    }
    return attributes;
}

// Removes the entries found below folder as they are named: files, then each
// folder (the deepest first) when nothing is left in it.
void RemoveEntries(const std::wstring& folder, const std::vector<std::wstring>& entries) {
    std::vector<std::wstring> folders;
    for (const std::wstring& entry : entries) {
        if (entry.back() == L'/') {
            folders.push_back(entry);
            continue;
        }
        const win::DWORD attributes = PlainAttributes(folder, entry);
        if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0)
            win::DeleteFileW(Native(folder, entry).c_str());
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::wstring& a, const std::wstring& b) { return Depth(a) > Depth(b); });
    for (const std::wstring& entry : folders) {
        const win::DWORD attributes = PlainAttributes(folder, entry);
        if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0)
            win::RemoveDirectoryW(Native(folder, entry).c_str());
    }
}

bool Names(const std::vector<std::wstring>& entries, const wchar_t* name) {
    return std::find(entries.begin(), entries.end(), name) != entries.end();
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
    // The installer never unpacks into a linked folder: one is something else's.
    const win::DWORD attributes = win::GetFileAttributesW(folder.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        IsLink(attributes))
        return false;
    // The running program is the installed uninstaller, not some other program put there.
    if (ownPath != JoinPath(folder, kUninstallProgramName)) return false;
    return IsFile(ownPath) && IsFile(JoinPath(folder, kKeloProgramName));
}

std::vector<std::wstring> PayloadEntries() {
    std::vector<std::wstring> entries;
    win::HRSRC found = win::FindResourceW(nullptr, win::MAKEINTRESOURCEW(301), L"TXT");
    if (!found) return entries;
    const char* text = static_cast<const char*>(win::LockResource(win::LoadResource(nullptr, found)));
    const std::string all(text ? text : "", text ? win::SizeofResource(nullptr, found) : 0);
    const std::string prefix = win::PathToUtf8(kProductFolder) + "/";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        if (line.size() > prefix.size() && line.compare(0, prefix.size(), prefix) == 0)
            entries.push_back(win::PathFromUtf8(line.substr(prefix.size())));
        start = end + 1;
    }
    return entries;
}

bool RemoveProgramFolder(const std::wstring& ownPath, std::vector<std::wstring>* keptOut) {
    const size_t slash = ownPath.find_last_of(L'\\');
    if (slash == std::wstring::npos) return false;
    const std::wstring folder = ownPath.substr(0, slash);
    if (!IsInstallationFolder(folder, ownPath)) return false;
    // Every install lists both programs. A list that is not whole, or one without
    // them, cannot say what the install made; the names the installer ships
    // say what may go then, the folder itself included.
    std::vector<std::wstring> entries;
    const bool listed = ReadInstallManifest(folder, entries) && Names(entries, kKeloProgramName) &&
                        Names(entries, kUninstallProgramName);
    if (!listed) {
        entries = PayloadEntries();
        entries.push_back(L"./");
    }
    entries.push_back(kInstallManifestName);
    RemoveEntries(folder, entries);
    std::vector<std::wstring> kept = ListFolderEntries(folder);
    ReportKept(folder, kept, L"卸载时保留了不属于安装的文件: ");
    if (keptOut) *keptOut = kept;
    return win::GetFileAttributesW(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES;
}

}  // namespace uninstall
