// The shell's special folders, mapped to XDG folders of the user:
//   CSIDL_APPDATA             $XDG_CONFIG_HOME (default ~/.config)
//   CSIDL_LOCAL_APPDATA       $XDG_DATA_HOME (default ~/.local/share)
//   CSIDL_DESKTOP(DIRECTORY)  XDG_DESKTOP_DIR of user-dirs.dirs when that folder
//                             exists, else ~/Desktop
//   CSIDL_PERSONAL, CSIDL_PROFILE  the home folder
//   CSIDL_PROGRAMS, CSIDL_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTMENU
//                             $XDG_DATA_HOME/applications (the menu of this user)
//   CSIDL_STARTUP             $XDG_CONFIG_HOME/autostart
//   CSIDL_FAVORITES           ~/Favorites
//   CSIDL_PROGRAM_FILES(X86)  ~/.local/opt
//   CSIDL_PROGRAM_FILES_COMMON ~/.local/opt/Common Files
//   CSIDL_WINDOWS, CSIDL_SYSTEM  /usr, /usr/bin
// The environment is read at each call, so a test that points HOME and XDG_* at a
// temporary folder gets folders there. Results are in Windows form (ToWindowsPath),
// without a trailing backslash.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win {

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FAVORITES = 0x0006;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_STARTMENU = 0x000b;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_PROGRAM_FILESX86 = 0x002a;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002b;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The Linux folder of a CSIDL (flags removed); empty for an unknown one.
std::string SpecialFolderLinuxPath(int csidl);

// Tests may point one folder elsewhere; an empty path removes the override.
void SetSpecialFolderOverride(int csidl, const std::string& linuxPath);
void ClearSpecialFolderOverrides();

// path receives at most MAX_PATH characters. With create, a missing folder is made
// (with its parents); without, a missing folder is still named. FALSE for an
// unknown CSIDL or a folder that cannot be made.
BOOL SHGetSpecialFolderPathW(const void* owner, LPWSTR path, int csidl, BOOL create);

// The menus' applications folders in their order of precedence (the user's,
// those of $XDG_DATA_DIRS, then the packaged programs' export folders), as
// Windows paths.
std::vector<std::wstring> ApplicationFolderPaths();

}  // namespace win
