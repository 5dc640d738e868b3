// The desktop every test program runs on is its own, whoever runs the tests and
// from wherever: what the platform asks the machine (its home, its lists of
// defaults and applications, its default browser, its session bus, its desktop
// and input method) answers from the tests' own folders, never from the user's
// desktop session or the system's lists.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/win32/xdg.h"
#include "tests/support/xvfb.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool Below(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.compare(0, folder.size() + 1, folder + "/") == 0;
}

TEST(TestDesktop, NothingIsTakenFromTheUsersSessionOrTheSystemsLists) {
    const std::string session = Env("KELO_TEST_SESSION");
    ASSERT_FALSE(session.empty());
    // The homes are not the user's.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::string value = Env(name);
        EXPECT_FALSE(value.empty()) << name;
        EXPECT_FALSE(value == user->pw_dir || Below(value, user->pw_dir)) << name << "=" << value;
    }
    // The system's lists are the tests' own, none of the machine's.
    for (const std::string& dir : win::xdg::DataDirs())
        for (const char* system : {"/usr/share", "/usr/local/share"})
            EXPECT_NE(dir.rfind(system, 0), 0u) << dir;
    const std::string configDirs = Env("XDG_CONFIG_DIRS");
    EXPECT_FALSE(configDirs.empty());
    EXPECT_NE(configDirs.rfind("/etc/", 0), 0u) << configDirs;
    EXPECT_EQ(configDirs.find(":/etc/"), std::string::npos) << configDirs;
    // Nothing of the user's desktop session.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XMODIFIERS",
                             "GTK_IM_MODULE", "QT_IM_MODULE", "TERMINAL", "BROWSER"})
        EXPECT_EQ(std::getenv(name), nullptr) << name << "=" << Env(name);
    // A locale every machine has, reading UTF-8, and none of the user's.
    EXPECT_EQ(Env("LANG"), "C.UTF-8");
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"})
        EXPECT_EQ(std::getenv(name), nullptr) << name << "=" << Env(name);
    // A session bus address where no bus listens: no program reaches the user's
    // bus, and none starts one that outlives the test.
    const std::string bus = Env("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_EQ(bus.rfind("unix:path=", 0), 0u) << bus;
    struct stat st;
    EXPECT_NE(stat(bus.substr(10).c_str(), &st), 0) << bus;
}

// Asked for its default browser, the desktop names none, and a program that
// follows the desktop's choice finds none either.
TEST(TestDesktop, TheDesktopNamesNoDefaultBrowser) {
    EXPECT_TRUE(win::xdg::DefaultSchemeHandler("http").empty());
    EXPECT_TRUE(win::xdg::DefaultSchemeHandler("https").empty());
    EXPECT_NE(kelo_test::RunProgram({"xdg-settings", "get", "default-web-browser"}), 0);
}

}  // namespace
