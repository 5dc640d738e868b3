#include "platform/win32/xdg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/win32/clock.h"
#include "platform/win32/file_read.h"
#include "platform/win32/icon_theme.h"
#include "platform/win32/spawn.h"
#include "platform/win32/temp_files.h"
#include "platform/win32/threads.h"

namespace win {
namespace xdg {

namespace {

// The most read of one desktop entry; the longest, with every translation, stay
// far below it; the lists of default programs are as bounded.
constexpr std::uint64_t kMaxDesktopEntryBytes = 1024 * 1024;
// The most read of user-dirs.dirs, a file of a dozen short lines.
constexpr std::uint64_t kMaxUserDirsBytes = 64 * 1024;
constexpr std::uint64_t kMaxListBytes = 1024 * 1024;
// How long the desktop may take to name its browser: it answers in a fifth of a
// second; one of its helpers that waits on something (a named pipe among the
// entries) is ended after this, and there is no answer.
constexpr std::uint64_t kBrowserQuestionLimitMs = 5000;
// How often the wait for that answer looks whether its thread is to stop.
constexpr int kBrowserQuestionSliceMs = 50;
// The longest answer that can be a desktop file id.
constexpr size_t kMaxBrowserAnswerBytes = 1024;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Home() {
    std::string h = Env("HOME");
    return h.empty() ? "/" : h;
}

std::vector<std::string> SplitList(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string Unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n == 's' ? ' ' : n == 'r' ? '\r' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

bool IsExecutable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ConfigHome() {
    std::string v = Env("XDG_CONFIG_HOME");
    return v.empty() ? Home() + "/.config" : v;
}

std::string DataHome() {
    std::string v = Env("XDG_DATA_HOME");
    return v.empty() ? Home() + "/.local/share" : v;
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0) return full;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

std::string ConfiguredUserDir(const std::string& key) {
    // The file is the user's own, but anything may stand in its place: it is read
    // as every outside file is, a regular file of a bounded size.
    std::string text;
    if (ReadRegularLinuxFile(ConfigHome() + "/user-dirs.dirs", kMaxUserDirsBytes, text) != FileReadStatus::Ok)
        return "";
    const std::string home = Home();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string value = Trim(line.substr(key.size() + 1));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
        // Inside the quotes a backslash takes the next character as it is.
        std::string path;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == '\\' && i + 2 < value.size()) ++i;
            path += value[i];
        }
        // Only "$HOME" at the start is expanded; any other path must be absolute.
        if (path == "$HOME" || path.compare(0, 6, "$HOME/") == 0) path = home + path.substr(5);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        std::string bareHome = home;
        while (bareHome.size() > 1 && bareHome.back() == '/') bareHome.pop_back();
        // The home folder itself means the folder is not in use.
        if (path.empty() || path[0] != '/' || path == bareHome) return "";
        return path;
    }
    return "";
}

std::string UserDir(const std::string& key, const std::string& fallback) {
    const std::string home = Home();
    const std::string configured = ConfiguredUserDir(key);
    struct stat st;
    if (!configured.empty() && stat(configured.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return configured;
    const std::string named = home + "/" + fallback;
    return stat(named.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? named : home;
}

std::string QuoteExec(const std::vector<std::string>& argv) {
    std::string out;
    for (const std::string& a : argv) {
        if (!out.empty()) out += ' ';
        out += '"';
        for (char c : a) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
            if (c == '%') out += '%';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> SplitExec(const std::string& exec, const ExecFields& fields) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false, any = false;
    // A code that stands for a list of arguments (%F, %U, %i), written as an argument of its own.
    char listCode = 0;
    auto end = [&] {
        if (listCode == 'F' || listCode == 'U') {
            out.insert(out.end(), fields.targets.begin(), fields.targets.end());
        } else if (listCode == 'i' && !fields.icon.empty()) {
            out.push_back("--icon");
            out.push_back(fields.icon);
        }
        if (any || !cur.empty()) out.push_back(cur);
        cur.clear();
        any = false;
        listCode = 0;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < exec.size()) {
                cur += exec[++i];
            } else if (c == '"') {
                inQuote = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            inQuote = true;
            any = true;
        } else if (c == ' ' || c == '\t') {
            end();
        } else if (c == '%' && i + 1 < exec.size()) {
            const char n = exec[++i];
            const bool alone = cur.empty() && !any && listCode == 0;
            if (n == '%') cur += '%';
            else if ((n == 'F' || n == 'U' || n == 'i') && alone) listCode = n;
            else if ((n == 'f' || n == 'u' || n == 'F' || n == 'U') && !fields.targets.empty()) cur += fields.targets[0];
            else if (n == 'c') cur += fields.name;
            else if (n == 'k') cur += fields.entry;
            // The deprecated codes (%d, %D, %n, %N, %v, %m) and unknown ones stand for nothing.
        } else {
            cur += c;
        }
    }
    end();
    return out;
}

std::string EscapeValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::map<std::string, std::string> ReadDesktopEntry(const std::string& path) {
    std::map<std::string, std::string> keys;
    // Entries come from folders anyone may write to: a pipe or a huge file there
    // must not hold up the search.
    std::string bytes;
    if (ReadRegularLinuxFile(path, kMaxDesktopEntryBytes, bytes) != FileReadStatus::Ok) return keys;
    std::istringstream in(bytes);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = Trim(line.substr(0, eq));
        if (!keys.count(k)) keys[k] = Unescape(Trim(line.substr(eq + 1)));
    }
    return keys;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, unsigned mode) {
    const std::string tmp = TemporaryNameFor(path);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

namespace {

// Ends the child and whatever it started (its process group), and reaps it.
void EndChild(pid_t pid) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The desktop's own answer for its default browser (a desktop file id), from
// xdg-settings run as a program: argument vector, no shell, output bounded. It
// is given kBrowserQuestionLimitMs; one that takes longer, or whose thread is
// told to stop, is ended with its helpers, and the answer is none.
std::string ReportedBrowser() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    char arg0[] = "xdg-settings", arg1[] = "get", arg2[] = "default-web-browser";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = -1;
    bool started;
    {
        // The child leads its own session and process group (ChildStart), so it
        // is ended with whatever it started.
        ChildStart child;
        posix_spawn_file_actions_adddup2(child.Actions(), fds[1], 1);
        posix_spawn_file_actions_addopen(child.Actions(), 2, "/dev/null", O_WRONLY, 0);
        started = child.Start(&pid, argv, true) == 0;
    }
    close(fds[1]);
    std::string out;
    bool answered = false;
    if (started) {
        const std::uint64_t deadline = ClockNowMs() + kBrowserQuestionLimitMs;
        auto late = [&] { return ClockNowMs() >= deadline || ThreadStopRequested(); };
        bool open = true;
        while (open && !late() && out.size() <= kMaxBrowserAnswerBytes) {
            pollfd ready{fds[0], POLLIN, 0};
            const int n = poll(&ready, 1, kBrowserQuestionSliceMs);
            if (n < 0 && errno != EINTR) break;
            if (n <= 0) continue;
            char buf[256];
            const ssize_t got = read(fds[0], buf, sizeof buf);
            if (got > 0) out.append(buf, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR) open = false;
        }
        // The output ended: the child ends too, within the same limit.
        pid_t reaped = 0;
        while (!open && !late() && (reaped = waitpid(pid, nullptr, WNOHANG)) == 0) poll(nullptr, 0, 10);
        answered = reaped == pid;
        if (reaped != pid) EndChild(pid);
    }
    close(fds[0]);
    if (!answered) return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    out = Trim(out);
    // One desktop file id, nothing else.
    if (out.size() < 9 || out.compare(out.size() - 8, 8, ".desktop") != 0 ||
        out.find_first_of("/\n ") != std::string::npos)
        return "";
    return out;
}

}  // namespace

std::vector<std::string> DefaultSchemeHandler(const std::string& scheme, const std::vector<std::string>& targets) {
    std::string want = "x-scheme-handler/" + scheme;
    std::vector<std::string> lists{ConfigHome() + "/mimeapps.list"};
    std::string configDirs = Env("XDG_CONFIG_DIRS");
    for (const std::string& d : SplitList(configDirs.empty() ? "/etc/xdg" : configDirs, ':'))
        lists.push_back(d + "/mimeapps.list");
    lists.push_back(DataHome() + "/applications/mimeapps.list");
    std::string desktopId;
    for (const std::string& list : lists) {
        std::string bytes;
        if (ReadRegularLinuxFile(list, kMaxListBytes, bytes) != FileReadStatus::Ok) continue;
        std::istringstream in(bytes);
        std::string line;
        bool inDefaults = false;
        while (desktopId.empty() && std::getline(in, line)) {
            line = Trim(line);
            if (!line.empty() && line[0] == '[') {
                inDefaults = line == "[Default Applications]";
                continue;
            }
            if (!inDefaults || line.compare(0, want.size() + 1, want + "=") != 0) continue;
            std::vector<std::string> ids = SplitList(line.substr(want.size() + 1), ';');
            if (!ids.empty()) desktopId = Trim(ids.front());
        }
        if (!desktopId.empty()) break;
    }
    if (desktopId.empty() && (scheme == "http" || scheme == "https")) desktopId = ReportedBrowser();
    if (desktopId.empty() || desktopId.find('/') != std::string::npos) return {};
    for (const std::string& d : DataDirs()) {
        const std::string entry = d + "/applications/" + desktopId;
        auto keys = ReadDesktopEntry(entry);
        if (!keys.count("Exec")) continue;
        return EntryArgv(keys, entry, targets);
    }
    return {};
}

std::vector<std::string> DataDirs() {
    std::vector<std::string> dataDirs{DataHome()};
    std::string dirs = Env("XDG_DATA_DIRS");
    for (const std::string& d : SplitList(dirs.empty() ? "/usr/local/share:/usr/share" : dirs, ':')) dataDirs.push_back(d);
    return dataDirs;
}

std::vector<std::string> EntryArgv(std::map<std::string, std::string>& keys, const std::string& entryPath,
                                   const std::vector<std::string>& targets) {
    ExecFields fields;
    fields.icon = keys["Icon"];
    fields.name = LocalizedValue(keys, "Name");
    fields.entry = entryPath;
    fields.targets = targets;
    std::vector<std::string> argv = SplitExec(keys["Exec"], fields);
    if (argv.empty()) return {};
    if (argv[0].find('/') == std::string::npos) {
        for (const std::string& p : SplitList(Env("PATH"), ':')) {
            if (IsExecutable(p + "/" + argv[0])) {
                argv[0] = p + "/" + argv[0];
                break;
            }
        }
    }
    return argv;
}

bool ShownInCurrentDesktop(const std::map<std::string, std::string>& keys) {
    const std::vector<std::string> current = SplitList(Env("XDG_CURRENT_DESKTOP"), ':');
    auto names = [&](const char* key) {
        auto it = keys.find(key);
        if (it == keys.end()) return false;
        for (const std::string& listed : SplitList(it->second, ';'))
            for (const std::string& desktop : current)
                if (!desktop.empty() && Trim(listed) == desktop) return true;
        return false;
    };
    if (keys.count("OnlyShowIn") && !names("OnlyShowIn")) return false;
    return !names("NotShowIn");
}

std::string FindThemeIcon(const std::string& name, int size) {
    if (name.empty()) return {};
    if (name[0] == '/') return name;
    // Names with a path part are no theme names.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    return LookupThemeIcon(name, size);
}

std::string LocalizedValue(const std::map<std::string, std::string>& keys, const std::string& key) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Env(name);
        if (!locale.empty()) break;
    }
    // ll_CC.ENCODING@MODIFIER; the encoding plays no part in the match.
    std::string modifier;
    const size_t at = locale.find('@');
    if (at != std::string::npos) {
        modifier = locale.substr(at + 1);
        locale.erase(at);
    }
    const size_t dot = locale.find('.');
    if (dot != std::string::npos) locale.erase(dot);
    std::vector<std::string> tries;
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        const size_t underscore = locale.find('_');
        const std::string lang = locale.substr(0, underscore);
        if (underscore != std::string::npos) {
            if (!modifier.empty()) tries.push_back(locale + "@" + modifier);
            tries.push_back(locale);
        }
        if (!modifier.empty()) tries.push_back(lang + "@" + modifier);
        tries.push_back(lang);
    }
    for (const std::string& t : tries) {
        auto it = keys.find(key + "[" + t + "]");
        if (it != keys.end() && !it->second.empty()) return it->second;
    }
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
}

std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        for (const std::string& f : folders)
            if (f == folder) return;
        folders.push_back(folder);
    };
    for (const std::string& d : DataDirs()) add(d + "/applications");
    // Packaged programs export their entries here; a session started without the
    // packagers' profile scripts lacks them in $XDG_DATA_DIRS.
    for (const std::string& folder : {DataHome() + "/flatpak/exports/share/applications",
                                      std::string("/var/lib/flatpak/exports/share/applications"),
                                      std::string("/var/lib/snapd/desktop/applications")}) {
        struct stat st;
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) add(folder);
    }
    return folders;
}

namespace {

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string out = real;
    std::free(real);
    return out;
}

// The place of the applications folder that holds path (its folder resolved, not
// the entry: a link there to an entry elsewhere is still that folder's entry), and
// path relative to it; -1 when none does.
int ApplicationFolderOf(const std::string& path, const std::vector<std::string>& folders, std::string& relative) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return -1;
    const std::string file = RealPath(path.substr(0, slash)) + path.substr(slash);
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string root = RealPath(folders[i]);
        if (root.empty()) continue;
        if (file.compare(0, root.size() + 1, root + "/") == 0) {
            relative = file.substr(root.size() + 1);
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

bool IsMaskedEntry(const std::string& path) {
    const std::vector<std::string> folders = ApplicationFolders();
    std::string relative;
    const int at = ApplicationFolderOf(path, folders, relative);
    if (at <= 0) return false;
    std::string id = relative;
    for (char& c : id)
        if (c == '/') c = '-';
    struct stat st;
    for (int i = 0; i < at; ++i) {
        for (const std::string& name : {relative, id}) {
            if (lstat((folders[static_cast<size_t>(i)] + "/" + name).c_str(), &st) == 0) return true;
        }
    }
    return false;
}

bool IsTrustedEntry(const std::string& path) {
    std::string relative;
    if (ApplicationFolderOf(path, ApplicationFolders(), relative) >= 0) return true;
    const std::string file = RealPath(path);
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & S_IXUSR);
}

bool TryExecMissing(const std::map<std::string, std::string>& keys) {
    auto it = keys.find("TryExec");
    if (it == keys.end() || Trim(it->second).empty()) return false;
    const std::string program = Trim(it->second);
    if (program.find('/') != std::string::npos) return !IsExecutable(program);
    return FindInPath(program).empty();
}

std::vector<std::string> InTerminal(const std::vector<std::string>& argv) {
    // How each terminal takes the command that follows.
    static const std::pair<const char*, const char*> kUsual[] = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"}, {"xfce4-terminal", "-x"},
        {"mate-terminal", "-x"},       {"tilix", "-e"},          {"alacritty", "-e"}, {"kitty", ""},
        {"foot", ""},                  {"urxvt", "-e"},          {"xterm", "-e"},
    };
    std::vector<std::string> out;
    const std::vector<std::string> chosen = SplitExec(Env("TERMINAL"));
    if (!chosen.empty()) {
        const std::string program = chosen[0].find('/') == std::string::npos ? FindInPath(chosen[0]) : chosen[0];
        if (!program.empty() && IsExecutable(program)) {
            out = chosen;
            out[0] = program;
            std::string base = program.substr(program.find_last_of('/') + 1);
            const char* option = "-e";
            for (const auto& [name, opt] : kUsual)
                if (base == name) option = opt;
            if (*option && out.size() == 1) out.push_back(option);
        }
    }
    for (size_t i = 0; out.empty() && i < sizeof kUsual / sizeof kUsual[0]; ++i) {
        const std::string program = FindInPath(kUsual[i].first);
        if (program.empty()) continue;
        out.push_back(program);
        if (*kUsual[i].second) out.push_back(kUsual[i].second);
    }
    if (out.empty()) return out;
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

}  // namespace xdg
}  // namespace win
