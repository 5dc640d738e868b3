#pragma once
// What the uninstaller removes besides the autostart values: the per-user
// folder, the links the installer made, and last its own program folder, which
// goes only when it is the installation.
#include <string>
#include <vector>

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

// Removes the installation in the folder of ownPath: what its manifest names,
// then each of those folders left empty. A manifest that is not whole or does not
// name both programs (an older installation has none) is not taken: the names of
// the installer's program archive are removed instead, and the folder when it is
// left empty. Only files and folders found below the folder through no link go;
// a link found there stays, and so does what it leads to. Everything else stays,
// and each thing kept is logged and listed in kept (relative to the folder, "/"
// between the names). True when the folder itself is gone.
bool RemoveProgramFolder(const std::wstring& ownPath, std::vector<std::wstring>* kept = nullptr);

// The names of the installer's program archive below the product folder ("/"
// between the names, folders ending in "/").
std::vector<std::wstring> PayloadEntries();

}  // namespace uninstall
