// The registry: one file per user ($XDG_CONFIG_HOME/kelo/registry, or
// ~/.config/kelo/registry), holding the roots HKCR, HKCU, HKLM, HKU and HKCC.
// Key and value names are found without regard to case. Each call reads the file
// under a lock and writes it back (temporary file and rename) when it changed, so
// processes share it. Access rights of an opened key are enforced.
//
// Two keys are mirrored to the platform:
//   - values under HKCU\Software\Microsoft\Windows\CurrentVersion\Run are also
//     XDG autostart entries ($XDG_CONFIG_HOME/autostart/kelo-run-<name>.desktop),
//     so the command really starts at login. A value is set only when its entry
//     could be written (the entry is written first); the entries are made to
//     agree with the values whenever the key is opened or changed, so a process
//     killed between the two writes leaves nothing out of step for long;
//   - the default value of HKCR\http\shell\open\command reads as the platform's
//     default browser of the moment (x-scheme-handler/http in mimeapps.list);
//     what is stored there counts only while the platform names none.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win {

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000005u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// The key must exist (ERROR_FILE_NOT_FOUND otherwise). An empty or null sub-key
// opens the key itself again.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
// Needs KEY_QUERY_VALUE. A null name is the key's default value; a null data
// buffer only tests that the value exists (and gives its size). REG_SZ data are
// wide characters including the terminating NUL.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD dataSize);
// Needs KEY_SET_VALUE.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);

// The program and arguments of a Run value's command, every one (the program
// too) read by the rules of a command line's arguments (a double quote in a
// quoted path written as \", the backslashes before it doubled); a command that
// a Windows program wrote (no double quote can be in its paths) reads as it
// always did.
std::vector<std::wstring> SplitRunCommand(const std::wstring& command);

// The file in use (for tests and diagnostics).
std::string RegistryFilePath();

}  // namespace win
