/*
 * Gives the program its own module handle and its own file path in Windows form. ProgramPath
 * supplies the path, from the override when one is set and otherwise from the kernel. The override
 * is read and written under g_mutex, so it may change while other threads ask.
 */
#include "platform/win32/module.h"

#include <unistd.h>

#include <climits>
#include <mutex>

#include "platform/win32/error.h"
#include "platform/win32/paths.h"

namespace win {

namespace {

std::mutex g_mutex;
std::wstring g_override;
char g_selfTag;  // its address is the program's module handle

std::wstring ProgramPath() {
    {
        std::lock_guard<std::mutex> g(g_mutex);
        if (!g_override.empty()) {
            // A leading slash marks a Linux path, which still has to be mapped.
            if (g_override[0] == L'/') return ToWindowsPathOfFile(PathToUtf8(g_override));
            return g_override;
        }
    }
    char buf[PATH_MAX];
    // readlink writes no NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::wstring();
    return ToWindowsPathOfFile(std::string(buf, static_cast<size_t>(n)));
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (name) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return &g_selfTag;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (module && module != &g_selfTag) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wstring p = ProgramPath();
    if (p.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        buffer[0] = L'\0';
        return 0;
    }
    // The NUL needs room too: a path of 10 characters fits size 11, while size 10 gives 9
    // characters and returns 10.
    if (p.size() >= size) {
        p.copy(buffer, size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    p.copy(buffer, p.size());
    buffer[p.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(p.size());
}

void SetModuleFileNameOverride(const std::wstring& path) {
    std::lock_guard<std::mutex> g(g_mutex);
    g_override = path;
}

}  // namespace win
