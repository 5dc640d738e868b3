#pragma once
// What the uninstaller removes besides the autostart values: the per-user
// folder, the links the installer made, and last its own program folder, which
// goes only when it is the installation.
#include <string>

namespace uninstall {

// %APPDATA%\Tarnel with everything below it; nothing when the folder cannot be looked up.
void RemovePerUserFolder();

// The desktop link 柯洛.lnk, and 柯洛 and 柯洛.lnk in the user's and the common
// Programs menu; a folder that cannot be looked up skips its items.
void RemoveLinks();

// True when folder (Windows form, no trailing backslash) is named as the
// installer names the program folder and holds kelo and this uninstaller
// (ownPath: the uninstaller's installed name directly in it).
bool IsInstallationFolder(const std::wstring& folder, const std::wstring& ownPath);

// Removes the folder of ownPath with everything in it when it is the
// installation; true when it was removed.
bool RemoveProgramFolder(const std::wstring& ownPath);

}  // namespace uninstall
