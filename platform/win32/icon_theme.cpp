/*
 * Finds the picture file for an icon name, size and scale among the installed icon themes. A
 * look-up tries the user's theme and the themes it inherits, depth first, then hicolor, and last
 * the base folders themselves. Under one mutex, IconThemes keeps parsed indexes, folder listings
 * and finished answers, filled on demand. What is read from disk leaves a stamp beside it;
 * Revalidate runs before each look-up, compares the stamps at intervals and empties all the caches
 * together when one differs.
 */
#include "platform/win32/icon_theme.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/win32/clock.h"
#include "platform/win32/file_read.h"
#include "platform/win32/icon_theme_name.h"
#include "platform/win32/refusals.h"
#include "platform/win32/text.h"
#include "platform/win32/xdg.h"

namespace win {
namespace xdg {

namespace {

// The largest index.theme read; the biggest themes' indexes are a few tens of kilobytes.
constexpr std::uint64_t kMaxIndexBytes = 1024 * 1024;
// How long what was read of the themes is used before the folders are looked at again.
constexpr std::uint64_t kRecheckMs = 5000;
// Themes inherit a few levels deep; a longer chain is a loop or a mistake.
constexpr int kMaxInheritDepth = 16;

// The order is a preference: within one folder a .png is taken before an .svg, and an .svg before
// an .xpm.
const char* const kExtensions[] = {".png", ".svg", ".xpm"};

enum class DirType { Fixed, Scalable, Threshold };

struct ThemeDir {
    std::string name;
    int size = 0, scale = 1, minSize = 0, maxSize = 0, threshold = 2;
    DirType type = DirType::Threshold;
};

struct Theme {
    // Kept in the index's order, which decides between directories equally far from the wanted
    // size.
    std::vector<ThemeDir> dirs;
    std::vector<std::string> parents;
};

// Strips carriage returns as well, so an index with CRLF line ends parses the same way.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Accepted names become one component of a path; a slash or a dot name would lead to some other
// folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A positive whole number (at most 100000 pixels); false for anything else.
bool ParseSize(const std::string& text, int* out) {
    // At most six digits reach atoi, so it cannot overflow. On false, out keeps its old value.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int v = std::atoi(text.c_str());
    if (v <= 0 || v > 100000) return false;
    *out = v;
    return true;
}

// The theme's directories as its index lists them; a directory without a
// usable Size is left out, as the desktop leaves it out.
Theme ParseIndex(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::istringstream in(text);
    std::string line, group;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // A heading without its closing bracket clears group, so the keys beneath it are
            // skipped until the next heading.
            group = line.back() == ']' ? line.substr(1, line.size() - 2) : "";
            continue;
        }
        const size_t eq = line.find('=');
        if (group.empty() || eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        auto& keys = groups[group];
        // The first value of a repeated key wins, also when its group appears twice.
        if (!keys.count(key)) keys[key] = Trim(line.substr(eq + 1));
    }
    Theme theme;
    // The subscript creates an empty group when the heading is absent; the theme then has neither
    // directories nor parents, which ThemeNamed reports as no theme.
    auto& head = groups["Icon Theme"];
    for (const std::string& parent : SplitCommas(head["Inherits"]))
        if (IsPlainName(parent)) theme.parents.push_back(parent);
    std::vector<std::string> names = SplitCommas(head["Directories"]);
    for (const std::string& scaled : SplitCommas(head["ScaledDirectories"])) names.push_back(scaled);
    std::set<std::string> seen;
    for (const std::string& name : names) {
        // The name is appended to the theme's folder, so a leading slash or ".." is refused. Inner
        // slashes are allowed, unlike in parent names: "48x48/apps" is a usual directory.
        if (!seen.insert(name).second || name.find("..") != std::string::npos || name[0] == '/') continue;
        auto it = groups.find(name);
        if (it == groups.end()) continue;
        auto& keys = it->second;
        ThemeDir dir;
        dir.name = name;
        if (!ParseSize(keys["Size"], &dir.size)) continue;
        // A Scale that is present but unusable drops the whole directory, whereas a bad MinSize,
        // MaxSize or Threshold below only falls back to its default.
        if (keys.count("Scale") && !ParseSize(keys["Scale"], &dir.scale)) continue;
        dir.minSize = dir.maxSize = dir.size;
        if (keys.count("MinSize") && !ParseSize(keys["MinSize"], &dir.minSize)) dir.minSize = dir.size;
        if (keys.count("MaxSize") && !ParseSize(keys["MaxSize"], &dir.maxSize)) dir.maxSize = dir.size;
        if (keys.count("Threshold") && !ParseSize(keys["Threshold"], &dir.threshold)) dir.threshold = 2;
        const std::string type = keys["Type"];
        // A missing or unrecognized Type counts as Threshold.
        dir.type = type == "Fixed" ? DirType::Fixed : type == "Scalable" ? DirType::Scalable : DirType::Threshold;
        theme.dirs.push_back(dir);
    }
    return theme;
}

bool DirectoryMatchesSize(const ThemeDir& d, int size, int scale) {
    // Scales must be equal: a 48 pixel directory at scale 1 does not match size 24 at scale 2,
    // though its distance is 0.
    if (d.scale != scale) return false;
    switch (d.type) {
    case DirType::Fixed: return d.size == size;
    case DirType::Scalable: return d.minSize <= size && size <= d.maxSize;
    // With Size 48 and Threshold 2, sizes 46 to 50 match.
    case DirType::Threshold: return d.size - d.threshold <= size && size <= d.size + d.threshold;
    }
    return false;
}

// How far the directory's pictures are from the size wanted, in pixels drawn.
// A threshold directory is measured from the edges of its range, so that the
// distance never goes below zero whatever its MinSize and MaxSize say.
long DirectorySizeDistance(const ThemeDir& d, int size, int scale) {
    // Size 24 at scale 2 wants 48 pixels: a Fixed 32 directory at scale 1 is 16 away, and a
    // Scalable one from 16 to 64 at scale 1 is 0 away.
    const long want = static_cast<long>(size) * scale;
    long low = static_cast<long>(d.size) * d.scale, high = low;
    if (d.type == DirType::Scalable) {
        low = static_cast<long>(d.minSize) * d.scale;
        high = static_cast<long>(d.maxSize) * d.scale;
    } else if (d.type == DirType::Threshold) {
        low = static_cast<long>(d.size - d.threshold) * d.scale;
        high = static_cast<long>(d.size + d.threshold) * d.scale;
    }
    if (want < low) return low - want;
    if (want > high) return want - high;
    return 0;
}

// When a folder was last changed, or that it is missing.
using Stamp = std::tuple<bool, long, long, ino_t>;

// A missing path gets a stamp of its own, so its later appearance counts as a change. The inode
// tells a replaced file from the old one even when their times agree.
Stamp StampOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Stamp{false, 0, 0, 0};
    return Stamp{true, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino};
}

class IconThemes {
public:
    std::string Lookup(const std::string& name, int size, int scale) {
        std::lock_guard<std::mutex> lock(mutex_);
        Revalidate();
        const auto key = std::make_tuple(name, size, scale);
        auto kept = answers_.find(key);
        if (kept != answers_.end()) return kept->second;
        std::string found;
        std::set<std::string> visited;
        for (const std::string& theme : {userTheme_, std::string("hicolor")}) {
            found = FindInTheme(name, size, scale, theme, visited, 0);
            if (!found.empty()) break;
        }
        // The last resort is a picture lying directly in a base folder, whatever its size. Earlier
        // base folders win.
        for (size_t b = 0; found.empty() && b < bases_.size(); ++b) {
            for (const char* ext : kExtensions) {
                if (Listing(bases_[b]).count(name + ext)) {
                    found = bases_[b] + "/" + name + ext;
                    break;
                }
            }
        }
        // An empty result is kept too, so a name without an icon does not repeat the search until
        // the caches are emptied.
        answers_[key] = found;
        return found;
    }

private:
    // Everything is read again when the folders to look in are others (another
    // user's environment) or, at most every kRecheckMs, when a folder read changed
    // or the desktop names another theme.
    void Revalidate() {
        std::vector<std::string> bases = IconBaseFolders();
        const std::string config = ConfigHome();
        const std::uint64_t now = ClockNowMs();
        // Folders and configuration are compared on every call, so a changed environment takes
        // effect at once; only the checks below wait for the interval.
        bool stale = bases != bases_ || config != config_ || !loaded_;
        if (!stale && now - checkedAt_ >= kRecheckMs) {
            // Set before the comparison, so that finding nothing changed also starts a new
            // interval.
            checkedAt_ = now;
            for (const auto& [path, stamp] : stamps_) {
                if (StampOf(path) != stamp) {
                    stale = true;
                    break;
                }
            }
            // A settings daemon changes the theme without touching a file.
            if (!stale && UserIconThemeName() != userTheme_) stale = true;
        }
        if (!stale) return;
        bases_ = std::move(bases);
        config_ = config;
        // The four caches go together, since answers derive from listings and indexes, and a stamp
        // is only meaningful beside what was read with it.
        themes_.clear();
        listings_.clear();
        stamps_.clear();
        answers_.clear();
        checkedAt_ = now;
        loaded_ = true;
        const std::string settings = config_ + "/gtk-3.0/settings.ini";
        stamps_[settings] = StampOf(settings);
        userTheme_ = UserIconThemeName();
    }

    // The returned reference stays valid while other folders are added, as std::map does not move
    // its elements; it ends when Revalidate clears the listings.
    const std::set<std::string>& Listing(const std::string& folder) {
        auto it = listings_.find(folder);
        if (it != listings_.end()) return it->second;
        // Stamped before reading: a change made during the read then differs from the stamp at the
        // next check. The other order could hide it.
        stamps_[folder] = StampOf(folder);
        std::set<std::string>& names = listings_[folder];
        // A folder that cannot be opened keeps an empty listing, so it is not tried again until
        // the caches are emptied.
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }

    // The theme of that name: the first index.theme among the icon folders.
    // A theme without one is no theme.
    const Theme* ThemeNamed(const std::string& name) {
        auto it = themes_.find(name);
        if (it != themes_.end()) return it->second.dirs.empty() && it->second.parents.empty() ? nullptr : &it->second;
        // The entry exists before the search, so a theme that is not found is remembered as an
        // empty one.
        Theme& theme = themes_[name];
        for (const std::string& base : bases_) {
            const std::string folder = base + "/" + name;
            // Listing stamps the folder even when it is missing, so a theme installed there later
            // is noticed.
            if (!Listing(folder).count("index.theme")) continue;
            std::string text;
            const std::string index = folder + "/index.theme";
            stamps_[index] = StampOf(index);
            const FileReadStatus status = ReadRegularLinuxFile(index, kMaxIndexBytes, text);
            if (status != FileReadStatus::Ok) {
                ReportRefusal(L"icon theme index not read: " + Utf8ToWideLenient(index) + L" (" + FileReadReason(status) + L")");
                // An index that cannot be read does not end the search; the next base folder may
                // hold one that can.
                continue;
            }
            theme = ParseIndex(text);
            break;
        }
        return theme.dirs.empty() && theme.parents.empty() ? nullptr : &theme;
    }

    std::string FindInTheme(const std::string& name, int size, int scale, const std::string& themeName,
                            std::set<std::string>& visited, int depth) {
        // A theme met before (through a loop of Inherits, or hicolor after a
        // theme that inherits it) has nothing more to give.
        if (depth > kMaxInheritDepth || !visited.insert(themeName).second) return "";
        const Theme* theme = ThemeNamed(themeName);
        if (!theme) return "";
        // A theme's own directories come before its parents, so even a picture of a distant size
        // here wins over an exact match in a parent.
        std::string found = LookupInTheme(name, size, scale, *theme, themeName);
        if (!found.empty()) return found;
        const std::vector<std::string> parents = theme->parents;
        for (const std::string& parent : parents) {
            found = FindInTheme(name, size, scale, parent, visited, depth + 1);
            if (!found.empty()) return found;
        }
        return "";
    }

    std::string LookupInTheme(const std::string& name, int size, int scale, const Theme& theme,
                              const std::string& themeName) {
        std::string closest;
        long minimal = LONG_MAX;
        for (const ThemeDir& dir : theme.dirs) {
            const bool matches = DirectoryMatchesSize(dir, size, scale);
            const long distance = matches ? 0 : DirectorySizeDistance(dir, size, scale);
            // A directory no nearer than the best so far cannot improve the result and is not
            // listed, so the first of equals stays. A matching one is always searched, because a
            // find there ends the look-up.
            if (!matches && distance >= minimal) continue;
            // The index comes from one base folder, but the theme's pictures may be spread over
            // all of them.
            for (const std::string& base : bases_) {
                const std::string folder = base + "/" + themeName + "/" + dir.name;
                const std::set<std::string>& names = Listing(folder);
                for (const char* ext : kExtensions) {
                    if (!names.count(name + ext)) continue;
                    const std::string file = folder + "/" + name + ext;
                    if (matches) return file;
                    // Tested again because the same directory under a later base folder has the
                    // same distance; the earlier base folder's file is kept.
                    if (distance < minimal) {
                        minimal = distance;
                        closest = file;
                    }
                    break;
                }
            }
        }
        return closest;
    }

    // Guards all the members below. Lookup takes it, and the private methods count on it being
    // held.
    std::mutex mutex_;
    bool loaded_ = false;
    std::vector<std::string> bases_;
    std::string config_;
    std::string userTheme_;
    std::uint64_t checkedAt_ = 0;
    std::map<std::string, Theme> themes_;
    std::map<std::string, std::set<std::string>> listings_;
    // Keyed by path, and covers the folders listed, the indexes read and the settings file.
    std::map<std::string, Stamp> stamps_;
    std::map<std::tuple<std::string, int, int>, std::string> answers_;
};

IconThemes& Themes() {
    static IconThemes* themes = new IconThemes;
    return *themes;
}

}  // namespace

std::vector<std::string> IconBaseFolders() {
    std::vector<std::string> bases;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME adds nothing; otherwise "/.icons" at the root would be searched.
    if (home && *home) bases.push_back(std::string(home) + "/.icons");
    for (const std::string& d : DataDirs()) bases.push_back(d + "/icons");
    bases.push_back("/usr/share/pixmaps");
    return bases;
}

// name carries no extension, since the look-up appends each known one itself. An empty result
// means no icon was found or an argument was refused.
std::string LookupThemeIcon(const std::string& name, int size, int scale) {
    if (!IsPlainName(name) || size <= 0 || scale <= 0) return "";
    return Themes().Lookup(name, size, scale);
}

}  // namespace xdg
}  // namespace win
