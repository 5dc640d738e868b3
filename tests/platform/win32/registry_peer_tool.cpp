// A second process for the registry tests: opens the Run key, or with the argument
// "config" the root HKEY_CURRENT_CONFIG, as its first registry call (so what a
// process does at its start happens) and reports the result.
#include <cstdio>
#include <cstring>

#include "platform/win32/registry.h"

int main(int argc, char** argv) {
    win::HKEY key = nullptr;
    const bool config = argc > 1 && std::strcmp(argv[1], "config") == 0;
    const win::LSTATUS rc =
        config ? win::RegOpenKeyExW(win::HKEY_CURRENT_CONFIG, nullptr, 0, win::KEY_READ, &key)
               : win::RegOpenKeyExW(win::HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                    win::KEY_READ, &key);
    std::printf("opened %ld\n", static_cast<long>(rc));
    std::fflush(stdout);
    if (key) win::RegCloseKey(key);
    return rc == win::ERROR_SUCCESS ? 0 : 1;
}
