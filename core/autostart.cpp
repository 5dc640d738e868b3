#include "core/autostart.h"

#include <string>

#include "core/registry_key.h"
#include "platform/win32/module.h"

namespace {
const wchar_t kRunKey[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}  // namespace

bool SetAutoStart() {
    wchar_t path[win::MAX_PATH] = {};
    win::DWORD n = win::GetModuleFileNameW(nullptr, path, win::MAX_PATH);
    if (n == 0 || n >= static_cast<win::DWORD>(win::MAX_PATH)) return false;
    return SetAutoStartPath(std::wstring(path, n));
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
