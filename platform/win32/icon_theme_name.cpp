/*
 * Works out the icon theme name by trying sources in order: the property a settings daemon keeps
 * on its X window, then GTK's settings.ini, then a fixed default. Each source yields an empty
 * string on failure, and a value that is not a plain folder name counts as a failure too, so the
 * next source gets its turn. The property's bytes are copied out first and decoded after the X
 * connection is closed, by a parser that checks the remaining length before each read. Nothing is
 * kept between calls.
 */
#include "platform/win32/icon_theme_name.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/win32/file_read.h"
#include "platform/win32/xdg.h"

namespace win {
namespace xdg {

namespace {

// The settings list of a settings daemon is a few kilobytes; settings.ini a few lines.
constexpr long kMaxSettingsWords = 64 * 1024;
constexpr std::uint64_t kMaxSettingsIniBytes = 64 * 1024;

// A theme name is a folder name below the icon folders, nothing else.
bool IsThemeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string Trim(const std::string& s) {
    // Blank input leaves here, so the search from the end below is sure to find a character. For "
    // ab " the first is at 1 and the last at 2, giving length 2. The carriage return is in the set
    // because getline leaves it on lines ending in CRLF.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The settings daemon's list, read with the server grabbed so that its owner
// window cannot go away between finding it and reading it (an error then would
// end the program under Xlib's default handler).
std::string SettingsDaemonName() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "";
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return "";
    // The selection is named per screen: on screen 0 it is _XSETTINGS_S0.
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(dpy));
    const Atom selectionAtom = XInternAtom(dpy, selection.c_str(), False);
    const Atom settingsAtom = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
    std::string bytes;
    XGrabServer(dpy);
    const Window owner = XGetSelectionOwner(dpy, selectionAtom);
    if (owner != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit words, so up to 256 KiB are read. A nonzero after means
        // the property was longer than that, and a cut-off list is not used.
        if (XGetWindowProperty(dpy, owner, settingsAtom, 0, kMaxSettingsWords, False, settingsAtom, &type, &format,
                               &count, &after, &data) == Success &&
            type == settingsAtom && format == 8 && after == 0 && data)
            bytes.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
    }
    // The grab holds up all other clients, so it ends before the bytes are parsed.
    XUngrabServer(dpy);
    XCloseDisplay(dpy);
    // Without an owner or a usable property bytes is still empty, which the parser answers with an
    // empty name.
    const std::string name = XSettingsString(bytes, "Net/IconThemeName");
    return IsThemeName(name) ? name : "";
}

std::string SettingsIniName() {
    std::string text;
    if (ReadRegularLinuxFile(ConfigHome() + "/gtk-3.0/settings.ini", kMaxSettingsIniBytes, text) != FileReadStatus::Ok)
        return "";
    std::istringstream in(text);
    std::string line;
    bool inSettings = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            inSettings = line == "[Settings]";
            continue;
        }
        const size_t eq = line.find('=');
        // Only the first '=' splits the line, and the key counts only inside [Settings].
        if (!inSettings || eq == std::string::npos || Trim(line.substr(0, eq)) != "gtk-icon-theme-name") continue;
        std::string value = Trim(line.substr(eq + 1));
        // Strips one surrounding pair of quotes; the size check keeps a lone quote from serving as
        // both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // The first matching key decides, even when its value is rejected.
        return IsThemeName(value) ? value : "";
    }
    return "";
}

}  // namespace

std::string XSettingsString(const std::string& bytes, const std::string& name) {
    // byte order, 3 unused, serial, count; then each setting: type, unused, name
    // length (16 bits), name padded to 4, last-change serial, its value.
    if (bytes.size() < 12) return "";
    const bool bigEndian = bytes[0] == 1;
    if (bytes[0] != 0 && bytes[0] != 1) return "";
    size_t pos = 0;
    // Written as a subtraction because pos + n could wrap. It relies on pos never passing the end,
    // so check with have() before each advance.
    auto have = [&](size_t n) { return n <= bytes.size() - pos; };
    auto card = [&](size_t n) {
        std::uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            // Visits the most significant byte first. For little-endian bytes 05 00 and n = 2 it
            // reads 00, then 05, giving 5.
            const std::uint32_t b = static_cast<unsigned char>(bytes[pos + (bigEndian ? i : n - 1 - i)]);
            v = (v << 8) | b;
        }
        pos += n;
        return v;
    };
    // Rounds up to a multiple of 4: 17 becomes 20, 16 stays 16.
    auto padded = [](size_t n) { return (n + 3) & ~size_t{3}; };
    pos = 8;
    const std::uint32_t count = card(4);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!have(4)) return "";
        const unsigned type = static_cast<unsigned char>(bytes[pos]);
        pos += 2;
        const size_t nameLength = card(2);
        if (!have(padded(nameLength) + 4)) return "";
        const std::string settingName = bytes.substr(pos, nameLength);
        // The extra 4 bytes are the setting's last-change serial.
        pos += padded(nameLength) + 4;
        if (type == 0) {  // integer
            if (!have(4)) return "";
            pos += 4;
        } else if (type == 1) {  // string
            if (!have(4)) return "";
            const size_t length = card(4);
            if (!have(padded(length))) return "";
            // Only string settings are compared, so an integer or colour of the same name is
            // passed over.
            if (settingName == name) return bytes.substr(pos, length);
            pos += padded(length);
        } else if (type == 2) {  // colour: four 16-bit values
            if (!have(8)) return "";
            pos += 8;
        } else {
            // The size of an unknown type's value is unknown, so nothing after it can be located.
            return "";
        }
    }
    return "";
}

std::string UserIconThemeName() {
    std::string name = SettingsDaemonName();
    if (name.empty()) name = SettingsIniName();
    return name.empty() ? "hicolor" : name;
}

}  // namespace xdg
}  // namespace win
