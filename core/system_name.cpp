#include "core/system_name.h"

#include "platform/win32/system.h"

namespace {

const wchar_t* kUnknown = L"未知操作系统";

std::wstring ProductName(const win::OSVERSIONINFOEXW& v, const win::SYSTEM_INFO& si, bool serverR2) {
    bool workstation = v.wProductType == win::VER_NT_WORKSTATION;
    win::DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
    switch (major) {
    case 4:
        if (minor == 0) {
            if (v.dwPlatformId == win::VER_PLATFORM_WIN32_NT) return L"Microsoft Windows NT 4.0 ";
            if (v.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS) return L"Microsoft Windows 95 ";
            return L"";
        }
        if (minor == 10) return L"Microsoft Windows 98 ";
        if (minor == 90) return L"Microsoft Windows Me ";
        return L"";
    case 5:
        if (minor == 0) return L"Microsoft Windows 2000 ";
        if (minor == 1) return L"Microsoft Windows XP ";
        if (minor == 2) {
            if (workstation && si.wProcessorArchitecture == win::PROCESSOR_ARCHITECTURE_AMD64)
                return L"Microsoft Windows XP Professional x64 Edition ";
            if (!serverR2) return L"Microsoft Windows Server 2003 ";
            return L"Microsoft Windows Server 2003 R2 ";
        }
        return L"";
    case 6:
        switch (minor) {
        case 0: return workstation ? L"Microsoft Windows Vista " : L"Microsoft Windows Server 2008 ";
        case 1: return workstation ? L"Microsoft Windows 7 " : L"Microsoft Windows Server 2008 R2 ";
        case 2: return workstation ? L"Microsoft Windows 8 " : L"Microsoft Windows Server 2012 ";
        case 3: return workstation ? L"Microsoft Windows 8.1 " : L"Microsoft Windows Server 2012 R2 ";
        default: return L"";
        }
    case 10:
        if (minor == 0) return workstation ? L"Microsoft Windows 10 " : L"Windows Server 2016 Technical Preview";
        return kUnknown;
    default: return kUnknown;
    }
}

}  // namespace

std::wstring GetOsName() {
    win::SYSTEM_INFO si{};
    win::GetSystemInfo(&si);
    win::OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!win::GetVersionExW(reinterpret_cast<win::OSVERSIONINFOW*>(&v))) return std::wstring();
    return ProductName(v, si, win::GetSystemAnswers().serverR2) + v.szCSDVersion;
}
