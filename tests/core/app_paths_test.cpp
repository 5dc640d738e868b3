// The path builder every file path of kelo goes through: folder placeholders and
// names beside the program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "core/app.h"
#include "platform/win32/paths.h"
#include "tests/core/app_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using kelo_test::AppEnvironment;

TEST(BuildPath, PlaceholdersAndProgramRelativeNames) {
    AppEnvironment env;
    CApp app;
    const std::wstring config = win::ToWindowsPath(env.home().ConfigHome());
    const std::wstring desktop = win::ToWindowsPath(env.home().Home() + "/Desktop");
    const std::wstring local = win::ToWindowsPath(env.home().DataHome());
    struct Case {
        const wchar_t* name;
        std::wstring expected;
    };
    const Case cases[] = {
        // The folder keeps its own spelling and the rest stays as written: a file
        // is made under the name it is looked up by.
        {L"%appdata%\\Tarnel\\x.zq", config + L"\\Tarnel\\x.zq"},
        // Placeholders are told apart whatever their case.
        {L"%APPDATA%\\A.txt", config + L"\\A.txt"},
        {L"%AppData%\\%Desktop%", config + L"\\" + desktop},
        // "%appdata%" is not a part of "%appdatalocal%".
        {L"%appdatalocal%\\b", local + L"\\b"},
        {L"%desktop%\\kelo.lnk", desktop + L"\\kelo.lnk"},
        {L"%nothing%\\x", L"%nothing%\\x"},
        // Other names are beside the program, as given.
        {L"data\\kelolocal.sqlite", L"C:\\Program Files\\Kelo\\data\\kelolocal.sqlite"},
        {L"default.zq", L"C:\\Program Files\\Kelo\\default.zq"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildPath(&app, c.name), c.expected) << c.name;
    EXPECT_EQ(BuildPath(&app, nullptr), L"C:\\Program Files\\Kelo\\kelo.exe");
}

}  // namespace

namespace {

// Builds the application object in a child process, as kelo-box does at its
// start, and expands each path there: a fault here spins forever, so the child
// is stopped after a bound and the test fails instead of hanging.
int ExpandInChild(const std::vector<std::pair<std::wstring, std::wstring>>& cases) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        CApp app;
        int wrong = 0;
        for (const auto& [name, expected] : cases) {
            const std::wstring got = BuildPath(&app, name.c_str());
            if (got != expected) {
                std::fprintf(stderr, "%ls gave %ls, not %ls\n", name.c_str(), got.c_str(), expected.c_str());
                ++wrong;
            }
        }
        _exit(wrong == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A folder whose own path holds a placeholder is put in once, as it is.
TEST(BuildPath, AFolderWhosePathHoldsAPlaceholderIsNotExpandedAgain) {
    AppEnvironment env;
    const std::string odd = env.home().Home() + "/%AppData%";
    const std::string oddHome = env.home().DriveC() + "/%desktop%";
    kelo_test::MakeDirs(odd);
    kelo_test::MakeDirs(oddHome + "/Desktop");
    {
        kelo_test::ScopedEnv config("XDG_CONFIG_HOME", odd);
        const std::wstring folder = win::ToWindowsPath(odd);
        EXPECT_EQ(ExpandInChild({{L"%appdata%\\Tarnel\\x.zq", folder + L"\\Tarnel\\x.zq"},
                                 {L"%appdata%\\%appdata%", folder + L"\\" + folder}}),
                  0);
    }
    {
        kelo_test::ScopedEnv home("HOME", oddHome);
        const std::wstring desktop = win::ToWindowsPath(oddHome + "/Desktop");
        EXPECT_EQ(ExpandInChild({{L"%desktop%\\kelo.lnk", desktop + L"\\kelo.lnk"},
                                 {L"%start menu%\\%desktop%", win::ToWindowsPath(env.home().DataHome()) +
                                                                  L"\\applications\\" + desktop}}),
                  0);
    }
}

// Locations written as the folder above the desktop mean the home, wherever
// the user's folder settings put the desktop.
TEST(BuildPath, TheFolderAboveTheDesktopIsTheHome) {
    AppEnvironment env;
    const std::string home = env.home().Home();
    kelo_test::MakeDirs(home + "/Documents/Desktop");
    kelo_test::WriteFileBytes(env.home().ConfigHome() + "/user-dirs.dirs",
                              "XDG_DESKTOP_DIR=\"$HOME/Documents/Desktop\"\n");
    CApp app;
    const std::wstring h = win::ToWindowsPath(home);
    EXPECT_EQ(BuildPath(&app, L"%desktop%"), h + L"\\Documents\\Desktop");
    EXPECT_EQ(BuildPath(&app, L"%desktop%\\..\\.mozilla\\firefox"), h + L"\\.mozilla\\firefox");
    EXPECT_EQ(BuildPath(&app, L"%Desktop%\\.."), h);
    // Only the whole component ".." is the folder above.
    EXPECT_EQ(BuildPath(&app, L"%desktop%\\..x"), h + L"\\Documents\\Desktop\\..x");
}

}  // namespace
