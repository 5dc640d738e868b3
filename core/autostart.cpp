#include "core/autostart.h"

#include <string>

#include "core/program_names.h"
#include "core/registry_key.h"
#include "platform/win32/module.h"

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
