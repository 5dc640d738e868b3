#pragma once
// What the uninstaller removes besides the autostart values: the per-user
// folder, the links the installer made, and last its own program folder, which
// goes only when it is the installation.
#include <string>
#include <vector>

namespace uninstall {

// Something outside the program folder that the system did not let go.
struct StayedEntry {
    std::wstring path;  // as a person reads it (a Linux path)
    int error = 0;      // why (an errno)
};

// %APPDATA%\Tarnel with everything below it; nothing when the folder cannot be
// looked up. 0, or the errno of the first thing the system did not let go (then
// written to the standard error stream).
int RemovePerUserFolder();

// kelo's own registry keys (~/.config/kelo/registry) when no autostart value of
// any installation is left in them, the folder kelo keeps them in, and the
// autostart folder, each folder only when left empty. The last registry call of
// the process: any later one writes the keys again.
void RemoveOwnKeys();

// The desktop link 柯洛.lnk, and 柯洛.lnk and the folder 柯洛 with its two links in
// the user's and the common Programs menu, each only when it leads to a program
// directly in programFolder that is gone; the menu folder goes only when left
// empty. A folder that cannot be looked up skips its items. Returns the links
// that the system did not let go.
std::vector<StayedEntry> RemoveLinks(const std::wstring& programFolder);

// True when folder (Windows form, no trailing backslash) is named as the
// installer names the program folder and holds kelo and this uninstaller
// (ownPath: the uninstaller's installed name directly in it).
bool IsInstallationFolder(const std::wstring& folder, const std::wstring& ownPath);

// Removes the installation in the folder of ownPath: what its manifest names,
// then each of those folders left empty. A manifest that is not whole or does not
// name both programs (an older installation has none) is not taken: the names of
// the installer's program archive are removed instead, and the folder when it is
// left empty. Only names the installer ships go, and only files and folders
// found below the folder through no link;
// a link found there stays, and so does what it leads to. Everything else stays,
// and each thing kept is logged and listed in kept (relative to the folder, "/"
// between the names). True when the folder itself is gone.
bool RemoveProgramFolder(const std::wstring& ownPath, std::vector<std::wstring>* kept = nullptr);

// How a removal of the installation ended.
struct RemovalOutcome {
    bool installation = false;  // the folder was taken for the installation
    bool removed = false;       // the folder itself is gone
    // Left because they are not the installation's (or a folder of it holds such).
    std::vector<std::wstring> kept;
    // The installation's, left because the system refused their removal.
    std::vector<std::wstring> stayed;
    int error = 0;  // the errno of the first refusal
    // Outside the program folder: the personal folder (its errno, 0 when it
    // went or was not to go) and the links that stayed.
    int personalError = 0;
    std::vector<StayedEntry> links;
    // Everything that was to go is gone.
    bool Complete() const { return installation && stayed.empty() && personalError == 0 && links.empty(); }
};
// RemoveProgramFolder with what stayed and why: only the names the installer
// ships are taken from the list, whatever else it names, and every name is
// reached by descriptors from the program folder, never by its path again.
RemovalOutcome RemoveInstallation(const std::wstring& ownPath);
// Why the system refused a removal (an errno), as the end bar and the log say it.
std::wstring RemovalFailureText(int err);

// The names of the installer's program archive below the product folder ("/"
// between the names, folders ending in "/").
std::vector<std::wstring> PayloadEntries();

}  // namespace uninstall
