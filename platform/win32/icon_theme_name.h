// Internal: the name of the icon theme the user's desktop shows.
#pragma once

#include <string>

namespace win {
namespace xdg {

// The icon theme the desktop names: Net/IconThemeName of the X settings daemon
// when one runs on $DISPLAY, else gtk-icon-theme-name in the [Settings] group
// of gtk-3.0/settings.ini in the configuration folder, else "hicolor".
std::string UserIconThemeName();

// Net/IconThemeName (or any other string setting) in the bytes of an
// _XSETTINGS_SETTINGS property; empty when the bytes hold no such string or are
// not a well-formed settings list.
std::string XSettingsString(const std::string& bytes, const std::string& name);

}  // namespace xdg
}  // namespace win
