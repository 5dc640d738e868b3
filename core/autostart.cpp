#include "core/autostart.h"

#include <string>
#include <vector>

#include "core/program_names.h"
#include "core/registry_key.h"
#include "platform/win32/module.h"
#include "platform/win32/error.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/files.h"
#include "platform/win32/registry.h"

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

bool IsProgramIn(const std::wstring& program, const std::wstring& folder) {
    if (program.empty() || folder.empty()) return false;
    const size_t slash = program.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 == program.size()) return false;
    // What starts no program at all is no other installation's.
    if (win::GetFileAttributesW(program.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
        const win::DWORD why = win::GetLastError();
        return why == win::ERROR_FILE_NOT_FOUND || why == win::ERROR_PATH_NOT_FOUND;
    }
    // The same folder by another spelling (a linked folder on the way) is the same folder.
    win::FileIdentity holder, wanted;
    return win::GetFileIdentity(program.substr(0, slash == 0 ? 1 : slash).c_str(), &holder) &&
           win::GetFileIdentity(folder.c_str(), &wanted) && holder == wanted;
}

void RemoveAutoStartOf(const std::wstring& programFolder) {
    CRegistryKey key(kRunKey);
    for (const wchar_t* name : {L"kelo", L"zest", L"柯洛"}) {
        // A command longer than this is no path of ours.
        std::vector<wchar_t> value(32768 + 4, 0);
        if (!key.ReadValue(static_cast<win::DWORD>((value.size() - 1) * sizeof(wchar_t)), name, value.data()))
            continue;
        // The program read as the autostart entry that stands for the value reads it.
        const std::vector<std::wstring> command = win::SplitRunCommand(value.data());
        if (!command.empty() && IsProgramIn(command[0], programFolder) && IsProgramGone(command[0]))
            key.DeleteValue(name);
    }
}

bool IsProgramGone(const std::wstring& program) {
    if (win::GetFileAttributesW(program.c_str()) != win::INVALID_FILE_ATTRIBUTES) return false;
    const win::DWORD why = win::GetLastError();
    return why == win::ERROR_FILE_NOT_FOUND || why == win::ERROR_PATH_NOT_FOUND;
}
