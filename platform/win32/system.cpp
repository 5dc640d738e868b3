/*
 * Answers questions about the Windows version and the processor from one shared SystemAnswers,
 * guarded by g_mutex. The calls work on a copy of it, so an answer never mixes two settings. Only
 * the page size and the processor count come from the running system.
 */
#include "platform/win32/system.h"

#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/win32/error.h"

namespace win {

namespace {

std::mutex g_mutex;
SystemAnswers g_answers;

}  // namespace

SystemAnswers GetSystemAnswers() {
    std::lock_guard<std::mutex> g(g_mutex);
    return g_answers;
}

void SetSystemAnswers(const SystemAnswers& answers) {
    std::lock_guard<std::mutex> g(g_mutex);
    g_answers = answers;
}

// Takes no lock itself: SetSystemAnswers locks g_mutex, which is not recursive.
void ResetSystemAnswers() { SetSystemAnswers(SystemAnswers()); }

BOOL GetVersionExW(OSVERSIONINFOW* info) {
    // The caller states the structure's size beforehand; it decides below whether the extended
    // fields may be written.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SystemAnswers a = GetSystemAnswers();
    if (a.versionFails) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = a.major;
    info->dwMinorVersion = a.minor;
    info->dwBuildNumber = a.build;
    info->dwPlatformId = a.platform;
    std::wmemset(info->szCSDVersion, L'\0', 128);
    // At most 127 characters are copied, so the last of the 128, zeroed above, always ends the
    // text.
    std::wcsncpy(info->szCSDVersion, a.csdVersion.c_str(), 127);
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = a.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    SystemAnswers a = GetSystemAnswers();
    info->wProcessorArchitecture = a.architecture;
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
    // One bit per processor: 4 give (1 << 4) - 1 = 0xF. Shifting by the full width of the type is
    // undefined, hence the separate case.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                      ? ~DWORD_PTR{0}
                                      : ((DWORD_PTR{1} << info->dwNumberOfProcessors) - 1);
    info->dwAllocationGranularity = 65536;
    info->dwProcessorType = a.architecture == PROCESSOR_ARCHITECTURE_AMD64 ? 8664 : 586;
}

void GetNativeSystemInfo(SYSTEM_INFO* info) { GetSystemInfo(info); }

}  // namespace win
