// Internal: icons of the freedesktop icon themes, found as the desktop finds them.
#pragma once

#include <string>
#include <vector>

namespace win {
namespace xdg {

// The folders icon themes live in: ~/.icons, then "icons" under the user's data
// folder and each of $XDG_DATA_DIRS, then /usr/share/pixmaps.
std::vector<std::string> IconBaseFolders();

// The file of the icon named name for a picture of size pixels at scale: the
// user's theme (UserIconThemeName) and the themes it inherits, then hicolor,
// each the directory that fits the size best (.png, then .svg, then .xpm); else
// a file of that name directly in an icon folder. Empty when none has it.
// What was read of the themes is kept, and looked at again only once a few
// seconds passed and a folder read changed.
std::string LookupThemeIcon(const std::string& name, int size, int scale = 1);

}  // namespace xdg
}  // namespace win
