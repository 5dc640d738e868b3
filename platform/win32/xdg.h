// Internal: the freedesktop formats the layer writes and reads: desktop entries
// (autostart entries, shell links) and the default handler of a URL scheme.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace win {
namespace xdg {

std::string ConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::string DataHome();    // $XDG_DATA_HOME or ~/.local/share

// The program of that name along PATH (/usr/bin:/bin when unset); empty when none.
std::string FindInPath(const std::string& name);

// The folder that user-dirs.dirs (in the configuration folder) names for a key
// such as "XDG_DESKTOP_DIR": "$HOME/..." or an absolute path, in double quotes.
// Empty when the file, the line or its value is missing or malformed, or when
// the value is the home folder itself (the folder is not in use).
std::string ConfiguredUserDir(const std::string& key);
// A folder of the user's xdg-user-dirs: ConfiguredUserDir when that folder
// exists, else ~/<fallback> when it exists, else the home folder.
std::string UserDir(const std::string& key, const std::string& fallback);

// An Exec= value that runs exactly this argument vector (each argument quoted).
std::string QuoteExec(const std::vector<std::string>& argv);
// What an entry's field codes stand for when it is started.
struct ExecFields {
    std::string icon;                  // %i: "--icon" and this, when not empty
    std::string name;                  // %c: the translated Name
    std::string entry;                 // %k: the entry's own file
    std::vector<std::string> targets;  // %f, %u: the first; %F, %U: each as an argument
};
// The argument vector of an Exec= value, its field codes expanded from fields
// (deprecated and unknown ones are dropped, "%%" is "%").
std::vector<std::string> SplitExec(const std::string& exec, const ExecFields& fields = ExecFields());
// Escapes a value for a desktop entry line (\n, \t, \\).
std::string EscapeValue(const std::string& value);

// Keys of the [Desktop Entry] group; empty when the file cannot be read.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& path);

// Writes the file through a temporary file and a rename; false on any failure
// (the old content then stays).
bool WriteFileAtomically(const std::string& path, const std::string& content, unsigned mode = 0644);

// The argument vector of the default handler for x-scheme-handler/<scheme>, its
// program resolved through PATH and its %u/%f field codes standing for targets;
// empty when there is none.
std::vector<std::string> DefaultSchemeHandler(const std::string& scheme,
                                              const std::vector<std::string>& targets = {});

// The user's data folder, then those of $XDG_DATA_DIRS (default /usr/local/share
// and /usr/share).
std::vector<std::string> DataDirs();
// The argument vector of an entry's Exec (the entry read from entryPath), its
// program resolved through PATH, its field codes expanded for these targets.
std::vector<std::string> EntryArgv(std::map<std::string, std::string>& keys, const std::string& entryPath,
                                   const std::vector<std::string>& targets = {});
// Whether the entry is meant for the running desktop: OnlyShowIn names one of
// $XDG_CURRENT_DESKTOP's desktops (when it is set), NotShowIn names none of them.
bool ShownInCurrentDesktop(const std::map<std::string, std::string>& keys);
// The picture file of an entry's Icon value for a picture of size pixels: an
// absolute path as it is, a name as the icon themes hold it (icon_theme.h);
// empty when none.
std::string FindThemeIcon(const std::string& name, int size);

// The value of a localised key ("Name", "GenericName", "Keywords") for the
// user's messages locale (LC_ALL, LC_MESSAGES, LANG): "Key[ll_CC@mod]",
// "Key[ll_CC]", "Key[ll@mod]", "Key[ll]", then the plain "Key".
std::string LocalizedValue(const std::map<std::string, std::string>& keys, const std::string& key);

// The applications folders of the menus: "applications" under DataDirs().
std::vector<std::string> ApplicationFolders();
// The desktop entry of the applications folders that starts the program at that
// absolute path: one whose Exec names that very file, else one whose Exec names a
// program of the same file name (a launcher in a bin folder for a program kept
// elsewhere). Only applications count; an entry hidden by one of the same id in an
// earlier folder, or marked Hidden, does not. Empty when there is none.
std::string EntryOfProgram(const std::string& program);
// Whether the desktop would start the entry at path without asking: one in an
// applications folder, or one the user owns and has marked executable.
bool IsTrustedEntry(const std::string& path);
// An entry of an applications folder that one of the same desktop file id in an
// earlier folder (the user's first) hides.
bool IsMaskedEntry(const std::string& path);
// An entry whose TryExec names a program that is not installed.
bool TryExecMissing(const std::map<std::string, std::string>& keys);
// The argument vector that runs argv in the user's terminal: $TERMINAL,
// x-terminal-emulator, then the first usual terminal installed; empty when the
// machine has none.
std::vector<std::string> InTerminal(const std::vector<std::string>& argv);

}  // namespace xdg
}  // namespace win
