// The path builder every file path of kelo goes through: folder placeholders and
// names beside the program.
#include <gtest/gtest.h>

#include "core/app.h"
#include "platform/win32/paths.h"
#include "tests/core/app_fixture.h"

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
