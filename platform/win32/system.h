// The version and processor answers of the system (GetVersionExW, GetSystemInfo).
// This Linux system answers as a 32-bit program on 64-bit Windows 7 SP1 would, so
// what is sent as the system's name stays one the server knows; tests set others.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace win {

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

// What the calls answer.
struct SystemAnswers {
    bool versionFails = false;
    DWORD major = 6, minor = 1, build = 7601;
    DWORD platform = VER_PLATFORM_WIN32_NT;
    BYTE productType = VER_NT_WORKSTATION;
    std::wstring csdVersion = L"Service Pack 1";
    WORD architecture = PROCESSOR_ARCHITECTURE_AMD64;
    bool serverR2 = false;  // GetSystemMetrics(SM_SERVERR2) != 0
};

SystemAnswers GetSystemAnswers();
void SetSystemAnswers(const SystemAnswers& answers);
void ResetSystemAnswers();

// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW) or sizeof(OSVERSIONINFOEXW)
// (284 bytes on Windows; larger here, since WCHAR is 4 bytes: callers use sizeof).
// The extended fields are filled only for the extended size.
BOOL GetVersionExW(OSVERSIONINFOW* info);
void GetSystemInfo(SYSTEM_INFO* info);
void GetNativeSystemInfo(SYSTEM_INFO* info);

}  // namespace win
