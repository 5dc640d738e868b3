#include "core/autostart.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/program_names.h"
#include "core/registry_key.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"

namespace {
const wchar_t kRunKey[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The box runs as the program beside kelo that kelo hands a first start to; a
// login starts kelo itself, as the user does.
std::wstring StartedProgram(std::wstring path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t name = slash == std::wstring::npos ? 0 : slash + 1;
    if (path.compare(name, std::wstring::npos, kBoxProgramName) == 0)
        path.replace(name, std::wstring::npos, kKeloProgramName);
    return path;
}
}  // namespace

bool SetAutoStart() {
    wchar_t path[win::MAX_PATH] = {};
    win::DWORD n = win::GetModuleFileNameW(nullptr, path, win::MAX_PATH);
    if (n == 0 || n >= static_cast<win::DWORD>(win::MAX_PATH)) return false;
    return SetAutoStartPath(StartedProgram(std::wstring(path, n)));
}

bool SetAutoStartPath(const std::wstring& programPath) {
    CRegistryKey key(kRunKey);
    return key.WriteRunValue(programPath.c_str(), programPath.size());
}

void RemoveEarlierAutoStartValues() {
    CRegistryKey key(kRunKey);
    for (const wchar_t* old : {L"zest", L"柯洛"})
        if (key.ReadValue(0, old, nullptr)) key.DeleteValue(old);
}

void RemoveAutoStart() {
    CRegistryKey key(kRunKey);
    key.DeleteValue(L"kelo");
    RemoveEarlierAutoStartValues();
}

bool IsProgramIn(const std::wstring& path, const std::wstring& folder) {
    const std::vector<std::wstring> args = win::SplitCommandLine(path);
    if (args.empty() || args[0].empty() || folder.empty()) return false;
    const std::string program = win::ToLinuxPathExact(args[0]);
    const std::string in = win::ToLinuxPathExact(folder);
    const size_t slash = program.find_last_of('/');
    if (in.empty() || slash == std::string::npos || slash + 1 == program.size()) return false;
    struct stat st;
    // What starts no program at all is no other installation's.
    if (lstat(program.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    // The same folder by another spelling (a linked folder on the way) is the same folder.
    struct stat holder, wanted;
    return stat(program.substr(0, slash == 0 ? 1 : slash).c_str(), &holder) == 0 && stat(in.c_str(), &wanted) == 0 &&
           holder.st_dev == wanted.st_dev && holder.st_ino == wanted.st_ino;
}

void RemoveAutoStartOf(const std::wstring& programFolder) {
    CRegistryKey key(kRunKey);
    for (const wchar_t* name : {L"kelo", L"zest", L"柯洛"}) {
        // A command longer than this is no path of ours.
        std::vector<wchar_t> value(32768 + 4, 0);
        if (!key.ReadValue(static_cast<win::DWORD>((value.size() - 1) * sizeof(wchar_t)), name, value.data()))
            continue;
        if (IsProgramIn(value.data(), programFolder)) key.DeleteValue(name);
    }
}
