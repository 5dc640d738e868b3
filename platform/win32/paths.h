// The one mapping between the program's Windows paths and Linux paths.
//
// Windows forms stay in the program's data and logic; everything that touches the
// file system passes through ToLinuxPath:
//   - "\" and "/" both separate components;
//   - "X:" at the start selects a drive of the drive table (C: is "/" unless a test
//     set the table); "\dir" alone is on drive C:;
//   - a path starting with "/" is already a Linux path and is taken as it is;
//   - "." and ".." are folded lexically, as Windows does;
//   - each component that does not exist with its exact name is looked up without
//     regard to case (the program lower-cases whole paths); components after the
//     first missing one are kept as given, so a new file or folder gets its name.
// ToWindowsPath is the reverse: a Linux path under a drive's root becomes
// "X:\...", anything else stays a Linux path (which maps back unchanged). A
// backslash that a person typed as part of a Linux name (PathFromShown) stands
// as kNameBackslash, which ToLinuxPath gives back as that letter of the name.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/types.h"

namespace win {

// A Linux name's "\" in the program's form (a lone surrogate, as names made by
// NameFromDiskBytes hold, that no typed or stored text holds).
constexpr wchar_t kNameBackslash = 0xDC5C;

// Drive types (GetDriveTypeW).
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

struct DriveInfo {
    wchar_t letter;    // 'A' to 'Z'
    std::string root;  // Linux folder the drive's root maps to
    UINT type;         // DRIVE_FIXED, DRIVE_REMOVABLE, ...
};

// The drive table. The default is one fixed drive C: at "/".
void SetDriveTable(const std::vector<DriveInfo>& drives);
void ResetDriveTable();
std::vector<DriveInfo> GetDriveTable();

// Windows path (any case, either separator) -> Linux path, resolved as above.
// An unknown drive letter yields the empty text (every file call then fails).
std::string ToLinuxPath(const std::wstring& path);
// The same mapping with every component taken by its exact name: what creates,
// writes, renames or removes uses it, so that it never lands on a folder of
// something else whose name differs only in case.
std::string ToLinuxPathExact(const std::wstring& path);
// Linux path -> Windows form ("C:\home\x\.config"); see above.
std::wstring ToWindowsPath(const std::string& linuxPath);
// The same for the path of a real file or folder that the system hands back (the
// program's own file, the current folder): there "/" alone separates, so every
// "\" in it is a letter of a name and stands as kNameBackslash, which
// ToLinuxPath gives back as it was.
std::wstring ToWindowsPathOfFile(const std::string& linuxPath);

// A path as a person on Linux reads it: the Linux path the program's path maps
// to, with the home folder written "~" ("~/.local/opt/Tarnel"; "/srv/apps"
// outside it). A path that maps to nothing is shown as it is. Only for showing:
// stored values keep the program's form.
std::wstring ShownPath(const std::wstring& path);
// What a person typed or was shown ("~/apps", "/srv/apps", or a path in the
// program's form) in the program's form; the reverse of ShownPath.
std::wstring PathFromShown(const std::wstring& shown);

// Whether the file system that holds folder (a path in the program's form; the
// nearest folder of it that exists) takes a file called name: its UTF-8 form
// within the longest name that file system allows (255 bytes on most).
bool FileNameFits(const std::wstring& folder, const std::wstring& name);

// File names on Linux are UTF-8; these convert one name or path text (no mapping).
// PathToUtf8 also takes a name made by NameFromDiskBytes, giving back its bytes.
std::string PathToUtf8(const std::wstring& path);
std::wstring PathFromUtf8(const std::string& path);
// A name as a folder holds it, whatever its bytes: a byte that starts no valid
// UTF-8 sequence stands as U+DC80 + (byte - 0x80), a lone surrogate that the
// text engine draws as U+FFFD, as desktops show such names, and that no UTF-8
// name holds, so the name still leads to its own file.
std::wstring NameFromDiskBytes(const std::string& name);

DWORD GetLogicalDrives();
// "C:\<NUL>D:\<NUL><NUL>"; result as Win32: the length without the last NUL, or the
// size needed when the buffer is too small.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);
// root like "D:\" (or "D:"); null means the current drive (C:).
UINT GetDriveTypeW(LPCWSTR root);

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);

}  // namespace win
