// The registry key object, the autostart value and the default browser path.
#include "core/registry_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/autostart.h"
#include "core/default_browser.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "platform/win32/xdg.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

const wchar_t kRunPath[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void SetRaw(HKEY root, const wchar_t* sub, const wchar_t* name, const std::wstring& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(root, sub, 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

std::wstring Read(const wchar_t* path, const wchar_t* name) {
    wchar_t buf[260] = {};
    CRegistryKey key(path);
    return key.ReadValue(sizeof buf, name, buf) ? buf : L"<none>";
}

}  // namespace

TEST(RegistryKeyTest, RootNamesAreExact) {
    EXPECT_EQ(ParseRootKeyName(L"HKEY_CURRENT_USER"), HKEY_CURRENT_USER);
    EXPECT_EQ(ParseRootKeyName(L"HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ParseRootKeyName(L"HKEY_USERS"), HKEY_USERS);
    EXPECT_EQ(ParseRootKeyName(L"HKEY_CURRENT_CONFIG"), HKEY_CURRENT_CONFIG);
    EXPECT_EQ(ParseRootKeyName(L"hkey_current_user"), nullptr);
    EXPECT_EQ(ParseRootKeyName(L"HKEY_CLASSES_ROOT"), nullptr);  // only the constructor knows it
    kelo_test::TestHome home;
    EXPECT_EQ(Read(L"hkey_current_user\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"kelo"), L"<none>");
}

TEST(RegistryKeyTest, AutostartIsWrittenOnceAndRemovedWithTheOldNames) {
    kelo_test::TestHome home;
    SetModuleFileNameOverride(L"C:\\Program Files\\kelo\\kelo.exe");
    SetAutoStart();
    SetAutoStart();
    EXPECT_EQ(Read(kRunPath, L"kelo"), L"\"C:\\Program Files\\kelo\\kelo.exe\"");
    std::ifstream entry(home.ConfigHome() + "/autostart/kelo-run-kelo.desktop");
    EXPECT_TRUE(entry.good());

    SetRaw(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"zest", L"z");
    SetRaw(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"柯洛", L"k");
    SetRaw(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"other", L"o");
    RemoveAutoStart();
    EXPECT_EQ(Read(kRunPath, L"kelo"), L"<none>");
    EXPECT_EQ(Read(kRunPath, L"zest"), L"<none>");
    EXPECT_EQ(Read(kRunPath, L"柯洛"), L"<none>");
    EXPECT_EQ(Read(kRunPath, L"other"), L"o");
    struct stat st;
    EXPECT_NE(stat((home.ConfigHome() + "/autostart/kelo-run-kelo.desktop").c_str(), &st), 0);
    SetModuleFileNameOverride(L"");
}

// The box program runs beside kelo; a login is to start kelo, as the user does.
TEST(RegistryKeyTest, AutostartOfTheBoxProgramNamesKeloBesideIt) {
    kelo_test::TestHome home;
    const struct {
        const wchar_t* running;
        const wchar_t* value;
    } cases[] = {
        {L"C:\\Program Files\\Tarnel\\kelo-box", L"\"C:\\Program Files\\Tarnel\\kelo\""},
        {L"C:\\Program Files\\Tarnel\\kelo", L"\"C:\\Program Files\\Tarnel\\kelo\""},
        {L"C:\\Program Files\\kelo-box\\other-kelo-box", L"\"C:\\Program Files\\kelo-box\\other-kelo-box\""},
    };
    for (const auto& c : cases) {
        SetModuleFileNameOverride(c.running);
        EXPECT_TRUE(SetAutoStart());
        EXPECT_EQ(Read(kRunPath, L"kelo"), c.value) << c.running;
    }
    SetModuleFileNameOverride(L"");
}

TEST(RegistryKeyTest, DefaultBrowserPathSplitsTheCommandAsTheSystemWould) {
    kelo_test::TestHome home;
    // Only the registered command answers: not the machine's own browser.
    const std::string none = home.Home() + "/none";
    kelo_test::ScopedEnv configDirs("XDG_CONFIG_DIRS", none), dataDirs("XDG_DATA_DIRS", none), path("PATH", none);
    EXPECT_EQ(GetDefaultBrowserPath(), L"");  // nothing registered
    std::string dir = home.DriveC() + "/Program Files/Browser";
    kelo_test::MakeDirs(dir);
    std::ofstream(dir + "/b.exe") << "";
    struct Case {
        std::wstring command, program;
    };
    const std::wstring b = L"C:\\Program Files\\Browser\\b.exe";
    const Case cases[] = {
        // The address alone: the program is the browser.
        {L"\"" + b + L"\" \"%1\"", b},
        {L"\"" + b + L"\" %1", b},
        {L"C:\\Program Files\\Browser\\b.exe %1", b},
        // Anything more is kept with it, the program quoted.
        {L"\"" + b + L"\" -osint -url \"%1\"", L"\"" + b + L"\" \"-osint\" \"-url\" \"%1\""},
        {L"C:\\Program Files\\Browser\\b.exe -url %1", L"\"" + b + L"\" \"-url\" \"%1\""},
        {L"C:\\Missing\\x.exe -url %1", L"\"C:\\Missing\\x.exe\" \"-url\" \"%1\""},
        // Found as the system finds it, by the name with ".exe" added.
        {L"C:\\Program Files\\Browser\\b -url %1", L"\"" + b + L"\" \"-url\" \"%1\""},
        {L"C:\\Program Files\\Browser\\b", b},
        {b, b},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SetRaw(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr, c.command);
        EXPECT_EQ(GetDefaultBrowserPath(), c.program) << c.command.size();
    }
}

// A browser kept as its program gets the address as its one argument; one kept
// as its whole command gets it in the place of every "%1", never spliced into
// the command text.
TEST(RegistryKeyTest, ABrowserStartsWithTheAddressAsOneArgumentInItsPlace) {
    struct Case {
        std::wstring browser, program;
        std::vector<std::wstring> arguments;
    };
    const std::wstring address = L"http://h/a b\"c";
    const Case cases[] = {
        {L"C:\\b\\b.exe", L"C:\\b\\b.exe", {address}},
        {L"\"/usr/bin/flatpak\" \"run\" \"org.mozilla.firefox\" \"@@u\" \"%1\" \"@@\"", L"/usr/bin/flatpak",
         {L"run", L"org.mozilla.firefox", L"@@u", address, L"@@"}},
        {L"\"C:\\b\\b.exe\" \"--url=%1\" \"-new\"", L"C:\\b\\b.exe", {L"--url=" + address, L"-new"}},
        {L"\"C:\\b\\b.exe\" \"-private\"", L"C:\\b\\b.exe", {L"-private", address}},
    };
    for (const Case& c : cases) {
        const BrowserStart start = StartOfBrowser(c.browser, address);
        EXPECT_EQ(start.program, c.program) << c.browser.size();
        std::vector<std::wstring> args = win::SplitCommandLine(L"x " + start.parameters);
        args.erase(args.begin());
        EXPECT_EQ(args, c.arguments) << c.browser.size();
    }
}

TEST(RegistryKeyTest, AutostartThatCannotStartAtLoginReportsFailure) {
    kelo_test::TestHome home;
    SetModuleFileNameOverride(L"C:\\Program Files\\kelo\\kelo.exe");
    // A file where the autostart folder should be: no entry can be written.
    std::ofstream(home.ConfigHome() + "/autostart") << "";
    EXPECT_FALSE(SetAutoStart());
    EXPECT_EQ(Read(kRunPath, L"kelo"), L"<none>");
    ASSERT_EQ(std::remove((home.ConfigHome() + "/autostart").c_str()), 0);
    EXPECT_TRUE(SetAutoStart());
    EXPECT_EQ(Read(kRunPath, L"kelo"), L"\"C:\\Program Files\\kelo\\kelo.exe\"");
    SetModuleFileNameOverride(L"");
}

// A double quote is a letter of a Linux folder's name: the autostart entry
// starts the program of that folder, and the value goes with that folder.
TEST(RegistryKeyTest, AProgramPathWithDoubleQuotesStartsItselfAtLoginAndGoesWithItsFolder) {
    kelo_test::TestHome home;
    const std::wstring programs[] = {L"C:\\a\"b\\Tarnel\\kelo", L"C:\\\"a b\"\\Tarnel\\kelo",
                                     L"C:\\a\"\" \"b\\Tarnel\\kelo", L"C:\\plain\\Tarnel\\kelo"};
    for (const std::wstring& program : programs) {
        SCOPED_TRACE(PathToUtf8(program));
        const std::string linux = ToLinuxPathExact(program);
        std::filesystem::create_directories(std::filesystem::path(linux).parent_path());
        std::ofstream(linux) << "";
        ASSERT_TRUE(SetAutoStartPath(program));
        auto entry = xdg::ReadDesktopEntry(home.ConfigHome() + "/autostart/kelo-run-kelo.desktop");
        EXPECT_EQ(xdg::SplitExec(entry["Exec"]), std::vector<std::string>{linux}) << entry["Exec"];
        // Another folder's uninstall keeps it, and so does its own while the
        // program is there; once it is gone its own takes it.
        RemoveAutoStartOf(L"C:\\a");
        RemoveAutoStartOf(program.substr(0, program.rfind(L'\\')));
        EXPECT_NE(Read(kRunPath, L"kelo"), L"<none>");
        std::filesystem::remove(linux);
        RemoveAutoStartOf(program.substr(0, program.rfind(L'\\')));
        EXPECT_EQ(Read(kRunPath, L"kelo"), L"<none>");
        struct stat st;
        EXPECT_NE(stat((home.ConfigHome() + "/autostart/kelo-run-kelo.desktop").c_str(), &st), 0);
    }
    // Backslashes before a quote and at the end of a program's path stay as they are.
    for (const std::wstring& path : {std::wstring(L"C:\\x\\\\\"y"), std::wstring(L"C:\\dir\\"), std::wstring(L"C:\\a b"),
                                     std::wstring(L"C:\\plain\\kelo")}) {
        ASSERT_TRUE(SetAutoStartPath(path));
        EXPECT_EQ(SplitRunCommand(Read(kRunPath, L"kelo")), std::vector<std::wstring>{path}) << PathToUtf8(path);
    }
    // What a Windows program wrote reads as it always did.
    EXPECT_EQ(SplitRunCommand(L"\"C:\\Program Files\\p.exe\" -min \"a b\""),
              (std::vector<std::wstring>{L"C:\\Program Files\\p.exe", L"-min", L"a b"}));
}
