// Every test program is a session of its own: before any test runs, the process
// gets a runtime folder of its own (and no display until a test starts one), so
// the lock, the window look-up and the message channel of what it tests never
// meet another test's programs or the user's own. The helper programs a test
// starts stay in the session of that test. Linked into every program that links
// the helpers (tests/support/CMakeLists.txt names the anchor below).
//
// The session is also a desktop of its own, the same on every machine: a home
// that is not the user's, system lists of defaults and applications that are
// empty, the same UTF-8 locale, no desktop, input method or terminal named, a
// session bus that is no one's (nothing reaches the user's bus and nothing
// starts one of its own), and a desktop that names no default browser when asked. A test that wants any of
// these sets it up itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern "C" {
int kelo_test_session_scope = 0;
}

namespace {

const char kMarker[] = "KELO_TEST_SESSION";

// What the user's desktop session tells its programs, none of which a test may
// take from whoever runs it.
const char* const kDesktopVariables[] = {
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
    "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE",
    "SDL_IM_MODULE", "CLUTTER_IM_MODULE", "XIM", "TERMINAL", "BROWSER", "DESKTOP_STARTUP_ID"};

// The locale is one every machine has and reads UTF-8, whatever the user runs in
// (or a bare host's none): the tests type and read Chinese through programs such
// as xdotool that take their text in the locale's encoding.
const char* const kLocaleVariables[] = {"LC_ALL",     "LC_CTYPE",   "LC_MESSAGES", "LC_COLLATE",
                                        "LC_NUMERIC", "LC_TIME",    "LC_MONETARY", "LANGUAGE"};

// The desktop's answer to "which is the default browser": none.
const char kNoBrowserAnswer[] =
    "#!/bin/sh\n"
    "# The tests' desktop names no default browser; a test that wants one puts its own\n"
    "# xdg-settings first on PATH.\n"
    "exit 1\n";

struct SessionScope {
    SessionScope() {
        if (std::getenv(kMarker)) return;  // started by a test: its session
        folder = std::make_unique<kelo_test::TempDir>();
        chmod(folder->path().c_str(), 0700);
        desktop = std::make_unique<kelo_test::TempDir>();
        const std::string home = desktop->Sub("home"), bin = desktop->Sub("bin");
        const std::string configDirs = desktop->Sub("etc/xdg"), dataDirs = desktop->Sub("usr/share");
        for (const std::string& made : {home + "/.config", home + "/.local/share", home + "/.cache", bin, configDirs,
                                        dataDirs})
            kelo_test::MakeDirs(made);
        // The window manager the X tests start keeps the configuration and the look
        // its package ships.
        if (symlink("/etc/xdg/openbox", (configDirs + "/openbox").c_str()) != 0) {
            // No window manager here: the tests that need one skip.
        }
        if (symlink("/usr/share/themes", (dataDirs + "/themes").c_str()) != 0) {
            // As above.
        }
        kelo_test::WriteFileBytes(bin + "/xdg-settings", kNoBrowserAnswer);
        chmod((bin + "/xdg-settings").c_str(), 0755);

        env.push_back(std::make_unique<kelo_test::ScopedEnv>(kMarker, folder->path()));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_RUNTIME_DIR", folder->path()));
        for (const char* name : kDesktopVariables) env.push_back(std::make_unique<kelo_test::ScopedEnv>(name));
        for (const char* name : kLocaleVariables) env.push_back(std::make_unique<kelo_test::ScopedEnv>(name));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("LANG", "C.UTF-8"));
        // An address where no bus listens: a program that looks for the session bus
        // finds none instead of starting one that outlives the test.
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS",
                                                             "unix:path=" + desktop->Sub("no-bus")));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("HOME", home));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_CONFIG_HOME", home + "/.config"));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_DATA_HOME", home + "/.local/share"));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_CACHE_HOME", home + "/.cache"));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_STATE_HOME", home + "/.local/state"));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_CONFIG_DIRS", configDirs));
        env.push_back(std::make_unique<kelo_test::ScopedEnv>("XDG_DATA_DIRS", dataDirs));
        const char* path = std::getenv("PATH");
        env.push_back(
            std::make_unique<kelo_test::ScopedEnv>("PATH", bin + ":" + (path && *path ? path : "/usr/bin:/bin")));
    }
    ~SessionScope() {
        // Given up in the reverse order: the variables first, the folders last.
        while (!env.empty()) env.pop_back();
    }
    std::unique_ptr<kelo_test::TempDir> folder, desktop;
    std::vector<std::unique_ptr<kelo_test::ScopedEnv>> env;
};

const SessionScope g_scope;

}  // namespace
