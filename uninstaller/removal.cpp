#include "uninstaller/removal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/autostart.h"
#include "core/file_utils.h"
#include "core/install_manifest.h"
#include "core/log.h"
#include "core/program_names.h"
#include "core/registry_key.h"
#include "platform/win32/file_tree.h"
#include "platform/win32/error.h"
#include "platform/win32/files.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/resources.h"
#include "platform/win32/shell_links.h"

namespace uninstall {

namespace {

bool SpecialFolder(int csidl, std::wstring& out) {
    wchar_t path[win::MAX_PATH] = {};
    if (!win::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) || path[0] == 0) return false;
    out = path;
    return true;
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
void ReportKept(const std::wstring& folder, const std::vector<std::wstring>& kept, const wchar_t* why,
                bool failure = false) {
    if (kept.empty()) return;
    wchar_t appData[win::MAX_PATH] = {};
    const bool logFolder = win::SHGetSpecialFolderPathW(nullptr, appData, win::CSIDL_APPDATA, FALSE) &&
                           win::_waccess_s(ProgramPath(appData, L"log").c_str(), 0) == 0;
    const std::wstring before = GetLogPath();
    if (logFolder) SetLogPath(ProgramPath(appData, L"log\\uninstall.log"));
    for (const std::wstring& entry : kept) {
        const std::wstring path = Native(folder, entry);
        std::fprintf(stderr, "uninstall: %s%s\n", win::PathToUtf8(why).c_str(), win::ToLinuxPathExact(path).c_str());
        if (logFolder && failure) LogError((why + win::ShownPath(path)).c_str());
        else if (logFolder) LogInfo((why + win::ShownPath(path)).c_str());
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

// Whether an errno of a removal says the thing is still there for a reason of
// the system's (no right, a read-only file system), not because it is gone or
// holds the user's files.
bool IsFailure(int err) { return err != 0 && err != ENOENT && err != ENOTEMPTY && err != EEXIST && err != ENOTDIR; }

bool Names(const std::vector<std::wstring>& entries, const wchar_t* name) {
    return std::find(entries.begin(), entries.end(), name) != entries.end();
}

// Removes the entries found below the held folder as they are named: regular
// files, then each folder (the deepest first) when nothing is left in it; links
// stay. What could not be removed goes to failed, with the first errno in error.
void RemoveEntries(const win::HeldFolder& root, const std::vector<std::wstring>& entries,
                   std::vector<std::wstring>& failed, int& error) {
    auto failure = [&](const std::wstring& entry, int err) {
        if (!IsFailure(err)) return;
        failed.push_back(entry);
        if (error == 0) error = err;
    };
    // The programs and their list go last, kelo first of them: an uninstall cut
    // short leaves what starts it again and what tells it its installation, and
    // no entry that leads to a program already gone.
    const wchar_t* const last[] = {kKeloProgramName, kUninstallProgramName, kInstallManifestName};
    auto isLast = [&](const std::wstring& e) { return std::find(std::begin(last), std::end(last), e) != std::end(last); };
    std::vector<std::wstring> folders;
    for (const std::wstring& entry : entries) {
        if (entry == L"./") continue;
        if (entry.back() == L'/') folders.push_back(entry);
        else if (!isLast(entry)) failure(entry, root.RemoveFile(entry));
    }
    for (const wchar_t* name : last)
        if (Names(entries, name)) failure(name, root.RemoveFile(name));
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::wstring& a, const std::wstring& b) { return Depth(a) > Depth(b); });
    for (const std::wstring& entry : folders) failure(entry, root.RemoveFolder(entry));
}

}  // namespace

int RemovePerUserFolder() {
    std::wstring folder;
    if (!SpecialFolder(win::CSIDL_APPDATA, folder)) return 0;
    const std::wstring personal = JoinPath(folder, kProductFolder);
    const int err = win::RemoveLinuxTree(win::ToLinuxPathExact(personal));
    if (!IsFailure(err)) return 0;
    std::fprintf(stderr, "uninstall: 卸载时无法删除(%s): %s\n", win::PathToUtf8(RemovalFailureText(err)).c_str(),
                 win::ToLinuxPathExact(personal).c_str());
    return err;
}

void RemoveOwnKeys() {
    // Another installation's autostart value lives in the same keys: they stay with it.
    CRegistryKey run(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    for (const wchar_t* name : {L"kelo", L"zest", L"柯洛"})
        if (run.ReadValue(0, name, nullptr)) return;
    std::wstring config;
    if (!SpecialFolder(win::CSIDL_APPDATA, config)) return;
    const std::wstring own = JoinPath(config, L"kelo");
    win::DeleteFileW(JoinPath(own, L"registry").c_str());
    win::DeleteFileW(JoinPath(own, L"registry.lock").c_str());
    // Each folder goes only when nothing is left in it.
    win::RemoveDirectoryW(own.c_str());
    std::wstring startup;
    if (SpecialFolder(win::CSIDL_STARTUP, startup)) win::RemoveDirectoryW(startup.c_str());
}

std::vector<StayedEntry> RemoveLinks(const std::wstring& programFolder) {
    std::vector<StayedEntry> stayed;
    // Another installation's links carry the same names: a link goes only when
    // it leads into the folder being removed, and only once its program is gone,
    // so that what stayed of the program can still be started and uninstalled.
    auto removeIfOurs = [&](const std::wstring& link) {
        win::ShellLink loaded;
        if (loaded.Load(link.c_str()) != win::S_OK || !IsProgramIn(loaded.Target(), programFolder) ||
            !IsProgramGone(loaded.Target()))
            return;
        const std::string file = win::ShellLinkFile(link);
        const int err = win::RemoveLinuxTree(file);
        if (!IsFailure(err)) return;
        std::fprintf(stderr, "uninstall: 卸载时无法删除(%s): %s\n", win::PathToUtf8(RemovalFailureText(err)).c_str(),
                     file.c_str());
        stayed.push_back({win::PathFromUtf8(file), err});
    };
    std::wstring folder;
    if (SpecialFolder(win::CSIDL_DESKTOPDIRECTORY, folder)) removeIfOurs(JoinPath(folder, L"柯洛.lnk"));
    for (int csidl : {win::CSIDL_PROGRAMS, win::CSIDL_COMMON_PROGRAMS}) {
        if (!SpecialFolder(csidl, folder)) continue;
        removeIfOurs(JoinPath(folder, L"柯洛.lnk"));
        const std::wstring menu = JoinPath(folder, L"柯洛");
        removeIfOurs(JoinPath(menu, L"柯洛.lnk"));
        removeIfOurs(JoinPath(menu, L"卸载柯洛.lnk"));
        // The menu folder goes with its last link; what else is in it keeps it.
        win::RemoveDirectoryW(menu.c_str());
    }
    return stayed;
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
    if (ownPath != JoinPath(folder, kUninstallProgramName) || !IsFile(ownPath)) return false;
    if (IsFile(JoinPath(folder, kKeloProgramName))) return true;
    // An uninstall cut short took kelo: the list of the install still names both.
    std::vector<std::wstring> listed;
    return ReadInstallManifest(folder, listed) && Names(listed, kKeloProgramName) && Names(listed, kUninstallProgramName);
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

std::wstring RemovalFailureText(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return L"没有删除权限";
    case EROFS: return L"文件夹在只读的磁盘上";
    case EBUSY: return L"文件正在使用";
    default: return L"错误码" + std::to_wstring(err);
    }
}

RemovalOutcome RemoveInstallation(const std::wstring& ownPath) {
    RemovalOutcome outcome;
    const size_t slash = ownPath.find_last_of(L'\\');
    if (slash == std::wstring::npos) return outcome;
    const std::wstring folder = ownPath.substr(0, slash);
    if (!IsInstallationFolder(folder, ownPath)) return outcome;
    outcome.installation = true;
    // Only names the installer ships can be the installation's: the list lies in
    // a folder the user writes in, and a line added to it names the user's file.
    std::vector<std::wstring> shipped = PayloadEntries();
    shipped.push_back(L"./");
    // Every install lists both programs. A list that is not whole, or one without
    // them, cannot say what the install made; the names the installer ships
    // say what may go then, the folder itself included.
    std::vector<std::wstring> entries;
    const bool listed = ReadInstallManifest(folder, entries) && Names(entries, kKeloProgramName) &&
                        Names(entries, kUninstallProgramName);
    if (listed) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& e) { return !Names(shipped, e.c_str()); }),
                      entries.end());
    } else {
        entries = shipped;
    }
    entries.push_back(kInstallManifestName);
    std::vector<std::wstring> failed;
    {
        const win::HeldFolder root(folder);
        if (root.Error() != 0) {
            outcome.error = root.Error();
            return outcome;
        }
        RemoveEntries(root, entries, failed, outcome.error);
    }
    if (Names(entries, L"./") && ListFolderEntries(folder).empty()) {
        const int err = win::RemoveEmptyFolder(folder);
        if (IsFailure(err)) {
            outcome.stayed.push_back(L"./");
            if (outcome.error == 0) outcome.error = err;
        }
    }
    outcome.removed = win::GetFileAttributesW(folder.c_str()) == win::INVALID_FILE_ATTRIBUTES;
    if (outcome.removed) return outcome;
    // What is left is the user's, or the installation's that could not go; a
    // folder of the installation's that holds something of the user's is kept for it.
    const std::vector<std::wstring> left = ListFolderEntries(folder);
    std::vector<std::wstring> foreign;
    for (const std::wstring& e : left)
        if (!Names(entries, e.c_str())) foreign.push_back(e);
    auto holdsForeign = [&](const std::wstring& entry) {
        return std::any_of(foreign.begin(), foreign.end(), [&](const std::wstring& f) {
            return f.size() > entry.size() && f.compare(0, entry.size(), entry) == 0;
        });
    };
    for (const std::wstring& e : left) {
        if (!Names(entries, e.c_str())) continue;
        if (e.back() == L'/' && holdsForeign(e)) outcome.kept.push_back(e);
        else outcome.stayed.push_back(e);
    }
    for (const std::wstring& e : foreign) outcome.kept.push_back(e);
    std::sort(outcome.kept.begin(), outcome.kept.end());
    std::sort(outcome.stayed.begin(), outcome.stayed.end());
    ReportKept(folder, outcome.kept, L"卸载时保留了不属于安装的文件: ");
    if (!outcome.stayed.empty()) {
        const std::wstring why = L"卸载时无法删除(" + RemovalFailureText(outcome.error) + L"): ";
        ReportKept(folder, outcome.stayed, why.c_str(), true);
    }
    return outcome;
}

bool RemoveProgramFolder(const std::wstring& ownPath, std::vector<std::wstring>* keptOut) {
    const RemovalOutcome outcome = RemoveInstallation(ownPath);
    if (keptOut) {
        *keptOut = outcome.kept;
        keptOut->insert(keptOut->end(), outcome.stayed.begin(), outcome.stayed.end());
        std::sort(keptOut->begin(), keptOut->end());
    }
    return outcome.removed;
}

}  // namespace uninstall
