/*
 * Turns a "::{CLSID}" shell item into the argument vector that opens its counterpart on the
 * desktop. ShellItemCommand looks the text up in one table, then either hands a folder to the
 * opener its caller found or has FirstInstalled walk a table of candidate programs. An empty
 * vector means nothing can open the item, which Execute in shell.cpp answers with SE_ERR_NOASSOC.
 */
#include "platform/win32/shell_items.h"

#include <cstdlib>
#include <cwctype>

#include "platform/win32/xdg.h"

namespace win {
namespace detail {

namespace {

enum class Item { kComputer, kDocuments, kSettings, kHardware };

struct KnownItem {
    const wchar_t* clsid;  // upper case
    Item item;
};

// Only the incoming text is upper-cased before the comparison, so a lower-case letter in a row
// here would never match.
const KnownItem kItems[] = {
    {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", Item::kComputer},
    {L"::{450D8FBA-AD25-11D0-98A8-0800361B1103}", Item::kDocuments},
    {L"::{40419485-C444-4567-851A-2DD7BFA1684D}", Item::kSettings},
    {L"::{74246BFC-4C96-11D0-ABEF-0020AF6B0B7A}", Item::kHardware},
};

struct DesktopProgram {
    const char* desktop;  // a name of $XDG_CURRENT_DESKTOP, or null for any
    const char* program;
};

// Each desktop's own settings program first, then any that is installed.
const DesktopProgram kSettingsPrograms[] = {
    {"GNOME", "gnome-control-center"}, {"Unity", "gnome-control-center"}, {"Budgie", "budgie-control-center"},
    {"KDE", "systemsettings"},         {"KDE", "systemsettings5"},        {"XFCE", "xfce4-settings-manager"},
    {"MATE", "mate-control-center"},   {"X-Cinnamon", "cinnamon-settings"}, {"LXQt", "lxqt-config"},
    {nullptr, "gnome-control-center"}, {nullptr, "systemsettings"},       {nullptr, "systemsettings5"},
    {nullptr, "xfce4-settings-manager"}, {nullptr, "mate-control-center"}, {nullptr, "cinnamon-settings"},
    {nullptr, "lxqt-config"},
};

// Programs that show the machine's devices.
const DesktopProgram kHardwarePrograms[] = {
    {"KDE", "kinfocenter"}, {nullptr, "kinfocenter"}, {nullptr, "hardinfo2"}, {nullptr, "hardinfo"}, {nullptr, "lshw-gtk"},
};

// Colons around both list and name make whole names match: ":GNOME:" is in ":ubuntu:GNOME:", but
// ":ubuntu:GNOME-Classic:" does not contain it. Case counts.
bool OnDesktop(const char* desktop) {
    if (desktop == nullptr) return true;
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    // Without the variable, only rows with a null desktop remain eligible.
    if (current == nullptr) return false;
    // A colon-separated list, as "ubuntu:GNOME".
    const std::string list = std::string(":") + current + ":";
    return list.find(std::string(":") + desktop + ":") != std::string::npos;
}

// Row order is the preference. On KDE with only systemsettings5 installed, the GNOME rows are
// skipped, systemsettings is not found, and the next row's full path is returned.
template <std::size_t N>
std::vector<std::string> FirstInstalled(const DesktopProgram (&programs)[N]) {
    for (const DesktopProgram& p : programs) {
        if (!OnDesktop(p.desktop)) continue;
        const std::string found = xdg::FindInPath(p.program);
        if (!found.empty()) return {found};
    }
    return {};
}

}  // namespace

std::vector<std::string> ShellItemCommand(const std::wstring& item, const std::string& opener) {
    std::wstring upper = item;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    for (const KnownItem& known : kItems) {
        // The whole text must match, so an item with anything after the closing brace gives an
        // empty vector.
        if (upper != known.clsid) continue;
        switch (known.item) {
            // The whole file system, with every mounted drive, as the file manager shows it.
            case Item::kComputer: return opener.empty() ? std::vector<std::string>() : std::vector<std::string>{opener, "/"};
            case Item::kDocuments:
                if (opener.empty()) return {};
                return {opener, xdg::UserDir("XDG_DOCUMENTS_DIR", "Documents")};
            // Settings and hardware programs start directly, so they work without an opener.
            case Item::kSettings: return FirstInstalled(kSettingsPrograms);
            case Item::kHardware: return FirstInstalled(kHardwarePrograms);
        }
    }
    return {};
}

}  // namespace detail
}  // namespace win
