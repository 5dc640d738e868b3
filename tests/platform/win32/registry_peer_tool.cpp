// A second process for the registry tests: opens the Run key (its first registry
// call, so what a process does at its start happens) and reports the result.
#include <cstdio>

#include "platform/win32/registry.h"

int main() {
    win::HKEY key = nullptr;
    const win::LSTATUS rc = win::RegOpenKeyExW(win::HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                               0, win::KEY_READ, &key);
    std::printf("opened %ld\n", static_cast<long>(rc));
    std::fflush(stdout);
    if (key) win::RegCloseKey(key);
    return rc == win::ERROR_SUCCESS ? 0 : 1;
}
