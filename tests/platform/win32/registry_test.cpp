// The registry file: round trip, access rights, Run values as autostart entries,
// the http command seeded from the platform's default browser.
#include "platform/win32/registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/paths.h"
#include "platform/win32/temp_files.h"
#include "platform/win32/xdg.h"
#include "tests/platform/win32/peer_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

LSTATUS SetText(HKEY k, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::wstring GetText(HKEY k, const wchar_t* name, LSTATUS* rc = nullptr) {
    wchar_t buf[260] = {};
    DWORD size = sizeof buf;
    DWORD type = 0;
    LSTATUS r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    if (rc) *rc = r;
    return r == ERROR_SUCCESS ? buf : L"";
}

// Sets the Run value "kelo"; the bytes of its autostart entry at entry (empty
// when the value could not be set).
std::string SetKeloRunValue(const std::string& entry) {
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_ALL_ACCESS, &run) != ERROR_SUCCESS) return "";
    const LSTATUS rc = SetText(run, L"kelo", L"C:\\kelo.exe");
    RegCloseKey(run);
    return rc == ERROR_SUCCESS ? kelo_test::ReadFileBytes(entry) : "";
}

}  // namespace

TEST(RegistryTest, ValuesSurviveInTheFileAndRightsAreEnforced) {
    kelo_test::TestHome home;
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_WRITE, &run), ERROR_SUCCESS);
    ASSERT_EQ(SetText(run, L"kelo", L"\"C:\\Program Files\\kelo\\kelo.exe\""), ERROR_SUCCESS);
    // Written but not readable through this key.
    LSTATUS rc;
    GetText(run, L"kelo", &rc);
    EXPECT_EQ(rc, static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    RegCloseKey(run);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\MICROSOFT\\windows\\currentversion\\run", 0, KEY_READ, &run),
              ERROR_SUCCESS);
    EXPECT_EQ(GetText(run, L"KELO"), L"\"C:\\Program Files\\kelo\\kelo.exe\"");
    EXPECT_EQ(SetText(run, L"other", L"x"), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteValueW(run, L"kelo"), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    // A null buffer tests existence and tells the size.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(run, L"kelo", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, (std::wstring(L"\"C:\\Program Files\\kelo\\kelo.exe\"").size() + 1) * sizeof(wchar_t));
    wchar_t tiny[4];
    DWORD tinySize = sizeof tiny;
    EXPECT_EQ(RegQueryValueExW(run, L"kelo", nullptr, nullptr, reinterpret_cast<BYTE*>(tiny), &tinySize),
              static_cast<LSTATUS>(ERROR_MORE_DATA));
    EXPECT_EQ(RegQueryValueExW(run, L"missing", nullptr, nullptr, nullptr, &size),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(run);

    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\NoSuchKey", 0, KEY_READ, &none),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(none, nullptr);

    struct stat st;
    ASSERT_EQ(stat(RegistryFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(RegistryFilePath().rfind(home.ConfigHome(), 0), 0u);
}

TEST(RegistryTest, RunValuesAreAutostartEntries) {
    kelo_test::TestHome home;
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_ALL_ACCESS, &run), ERROR_SUCCESS);
    std::wstring program = ToWindowsPath(home.Home() + "/kelo dir/kelo.exe");
    ASSERT_EQ(SetText(run, L"kelo", L"\"" + program + L"\" -autorun"), ERROR_SUCCESS);
    std::string entry = home.ConfigHome() + "/autostart/kelo-run-kelo.desktop";
    auto keys = xdg::ReadDesktopEntry(entry);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(xdg::SplitExec(keys["Exec"]),
              (std::vector<std::string>{home.Home() + "/kelo dir/kelo.exe", "-autorun"}));
    ASSERT_EQ(SetText(run, L"柯洛", L"C:\\x.exe"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(run, L"kelo"), ERROR_SUCCESS);
    struct stat st;
    EXPECT_NE(stat(entry.c_str(), &st), 0);
    ASSERT_EQ(RegDeleteValueW(run, L"柯洛"), ERROR_SUCCESS);
    RegCloseKey(run);
}

TEST(RegistryTest, AWriteThatCannotReachTheFileFailsAndLeavesNoAutostartEntry) {
    kelo_test::TestHome home;
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_ALL_ACCESS, &run), ERROR_SUCCESS);
    ASSERT_EQ(SetText(run, L"old", L"C:\\old.exe"), ERROR_SUCCESS);
    // A folder where the file should be: nothing can be written there.
    std::string file = RegistryFilePath();
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    EXPECT_EQ(SetText(run, L"kelo", L"C:\\kelo.exe"), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    struct stat st;
    EXPECT_NE(stat((home.ConfigHome() + "/autostart/kelo-run-kelo.desktop").c_str(), &st), 0);
    ASSERT_EQ(rmdir(file.c_str()), 0);
    RegCloseKey(run);
}

TEST(RegistryTest, AFileThatIsThereButCannotBeReadIsNeverWrittenOver) {
    if (getuid() != 0) GTEST_SKIP() << "needs to act as another user";
    kelo_test::TestHome home;
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_WRITE, &run), ERROR_SUCCESS);
    ASSERT_EQ(SetText(run, L"kelo", L"C:\\kelo.exe"), ERROR_SUCCESS);
    RegCloseKey(run);
    // The file stays root's (as one left by a run under another account) in a
    // folder the other user may write: it cannot be read, but could be replaced.
    const std::string file = RegistryFilePath();
    const std::string folder = file.substr(0, file.rfind('/'));
    const uid_t other = 65534;
    std::vector<std::pair<std::string, mode_t>> opened;
    for (std::string d = folder.substr(0, folder.rfind('/')); d.size() > 1; d = d.substr(0, d.rfind('/'))) {
        struct stat st;
        ASSERT_EQ(stat(d.c_str(), &st), 0);
        if ((st.st_mode & 0001) == 0) {
            opened.emplace_back(d, st.st_mode & 07777);
            ASSERT_EQ(chmod(d.c_str(), (st.st_mode & 07777) | 0001), 0);
        }
    }
    ASSERT_EQ(chown(folder.c_str(), other, other), 0);
    const std::string before = kelo_test::ReadFileBytes(file);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(other) != 0 || setuid(other) != 0) _exit(3);
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_WRITE, &k) != ERROR_SUCCESS) _exit(1);
        _exit(SetText(k, L"other", L"C:\\other.exe") == ERROR_SUCCESS ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // refused, not reported as written
    EXPECT_EQ(kelo_test::ReadFileBytes(file), before);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_READ, &run), ERROR_SUCCESS);
    EXPECT_EQ(GetText(run, L"kelo"), L"C:\\kelo.exe");
    RegCloseKey(run);
    EXPECT_EQ(chown(folder.c_str(), 0, 0), 0);
    for (auto& [d, mode] : opened) chmod(d.c_str(), mode);
}

TEST(RegistryTest, HttpCommandIsSeededFromThePlatformBrowser) {
    kelo_test::TestHome home;
    std::string apps = home.DataHome() + "/applications";
    ASSERT_EQ(system(("mkdir -p '" + apps + "'").c_str()), 0);
    std::ofstream(home.ConfigHome() + "/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=test-browser.desktop;\n";
    std::ofstream(apps + "/test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=B\nExec=\"" << home.Home() << "/test browser/run\" --new-window %u\n";
    HKEY cmd = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &cmd), ERROR_SUCCESS);
    EXPECT_EQ(GetText(cmd, nullptr),
              L"\"" + ToWindowsPath(home.Home() + "/test browser/run") + L"\" \"--new-window\" \"%1\"");
    RegCloseKey(cmd);
}

// Without a mimeapps entry the desktop's own answer (xdg-settings) names the
// browser; a list of defaults that is a named pipe counts as no list.
TEST(RegistryTest, HttpCommandFallsBackToTheBrowserTheDesktopReports) {
    for (const bool pipeAsList : {false, true}) {
        SCOPED_TRACE(pipeAsList ? "mimeapps.list is a named pipe" : "no mimeapps.list");
        kelo_test::TestHome home;
        std::string apps = home.DataHome() + "/applications", bin = home.Home() + "/bin";
        ASSERT_EQ(system(("mkdir -p '" + apps + "' '" + bin + "' '" + home.ConfigHome() + "'").c_str()), 0);
        const std::string list = home.ConfigHome() + "/mimeapps.list";
        if (pipeAsList) {
            ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
        }
        std::ofstream(bin + "/xdg-settings")
            << "#!/bin/sh\n[ \"$1 $2\" = 'get default-web-browser' ] && echo reported.desktop\n";
        ASSERT_EQ(chmod((bin + "/xdg-settings").c_str(), 0755), 0);
        std::ofstream(apps + "/reported.desktop") << "[Desktop Entry]\nType=Application\nName=R\nExec=" << bin
                                                  << "/browse %u\n";
        kelo_test::ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
        std::future<std::wstring> command = std::async(std::launch::async, [] {
            HKEY cmd = nullptr;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &cmd) != ERROR_SUCCESS)
                return std::wstring(L"(not opened)");
            const std::wstring text = GetText(cmd, nullptr);
            RegCloseKey(cmd);
            return text;
        });
        const bool answered = command.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!answered) {
            // Lets a reader that waits on the pipe go, so that the test ends.
            const int fd = open(list.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        EXPECT_TRUE(answered) << "the list of defaults is waited for";
        EXPECT_EQ(command.get(), L"\"" + ToWindowsPath(bin + "/browse") + L"\" \"%1\"");
    }
}

// A process killed between the registry's write and its autostart entry's leaves
// the two out of step: the next opening of the key, or a remove, mends it.
TEST(RegistryTest, RunValuesAndTheirEntriesAgreeAfterAnyCrash) {
    kelo_test::TestHome home;
    const std::string dir = home.ConfigHome() + "/autostart";
    const std::string entry = dir + "/kelo-run-kelo.desktop";
    const std::string written = SetKeloRunValue(entry);
    ASSERT_FALSE(written.empty());
    HKEY run = nullptr;

    // The value without its entry (killed before the entry was written).
    ASSERT_EQ(std::remove(entry.c_str()), 0);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_READ, &run), ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_EQ(kelo_test::ReadFileBytes(entry), written);
    // An entry cut short or changed by hand is written again.
    kelo_test::WriteFileBytes(entry, "[Desktop Entry]\nType=Applic");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_READ, &run), ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_EQ(kelo_test::ReadFileBytes(entry), written);

    // Entries without their value (killed after the value was removed): a remove
    // of the value still removes the entry, and opening the key removes the others.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_ALL_ACCESS, &run), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(run, L"kelo"), ERROR_SUCCESS);
    kelo_test::WriteFileBytes(entry, written);
    EXPECT_EQ(RegDeleteValueW(run, L"kelo"), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(kelo_test::FileExists(entry));
    RegCloseKey(run);
    kelo_test::WriteFileBytes(dir + "/kelo-run-zest.desktop", written);
    kelo_test::WriteFileBytes(dir + "/other.desktop", "[Desktop Entry]\n");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_READ, &run), ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_FALSE(kelo_test::FileExists(dir + "/kelo-run-zest.desktop"));
    EXPECT_TRUE(kelo_test::FileExists(dir + "/other.desktop"));  // not ours
}

TEST(RegistryTest, ARunValueWhoseEntryCannotBeWrittenIsNotSet) {
    kelo_test::TestHome home;
    // A file where the autostart folder should be: no entry can be written.
    kelo_test::WriteFileBytes(home.ConfigHome() + "/autostart", "");
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_ALL_ACCESS, &run), ERROR_SUCCESS);
    EXPECT_EQ(SetText(run, L"kelo", L"C:\\kelo.exe"), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    LSTATUS rc = ERROR_SUCCESS;
    GetText(run, L"kelo", &rc);
    EXPECT_EQ(rc, static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    // A value that starts nothing needs no entry.
    DWORD number = 1;
    EXPECT_EQ(RegSetValueExW(run, L"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    RegCloseKey(run);
}

TEST(RegistryTest, TheHttpCommandFollowsTheDesktopsCurrentChoice) {
    kelo_test::TestHome home;
    const std::string apps = home.DataHome() + "/applications";
    kelo_test::MakeDirs(apps);
    for (const char* name : {"one", "two"})
        std::ofstream(apps + "/" + name + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=B\nExec=\"" << home.Home() << "/" << name << "\" %u\n";
    HKEY cmd = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &cmd), ERROR_SUCCESS);
    for (const char* name : {"one", "two"}) {
        std::ofstream(home.ConfigHome() + "/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/http=" << name << ".desktop;\n";
        EXPECT_EQ(GetText(cmd, nullptr), L"\"" + ToWindowsPath(home.Home() + "/" + name) + L"\" \"%1\"") << name;
    }
    RegCloseKey(cmd);
}

// The whole command of the desktop's browser is registered, "%1" where its Exec
// takes the address: a browser started through another program (a sandbox's
// launcher) gets its own arguments.
TEST(RegistryTest, TheHttpCommandIsTheBrowsersWholeCommandWithTheAddressInItsPlace) {
    kelo_test::TestHome home;
    const std::string apps = home.DataHome() + "/applications", bin = home.Home() + "/bin";
    kelo_test::MakeDirs(apps);
    kelo_test::MakeDirs(bin);
    std::ofstream(bin + "/flatpak") << "#!/bin/sh\n";
    ASSERT_EQ(chmod((bin + "/flatpak").c_str(), 0755), 0);
    kelo_test::ScopedEnv path("PATH", bin);
    const std::wstring flatpak = L"\"" + ToWindowsPath(bin + "/flatpak") + L"\"";
    struct Case {
        std::string exec;
        std::wstring command;
    };
    const Case cases[] = {
        {"flatpak run --branch=stable --command=firefox org.mozilla.firefox @@u %u @@",
         flatpak + L" \"run\" \"--branch=stable\" \"--command=firefox\" \"org.mozilla.firefox\" \"@@u\" \"%1\" \"@@\""},
        {"flatpak --url=%u --new-window", flatpak + L" \"--url=%1\" \"--new-window\""},
        {"flatpak %U", flatpak + L" \"%1\""},
        // No place for the address: it follows the arguments.
        {"flatpak --private", flatpak + L" \"--private\" \"%1\""},
    };
    HKEY cmd = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &cmd), ERROR_SUCCESS);
    std::ofstream(home.ConfigHome() + "/mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=web.desktop;\n";
    for (const Case& c : cases) {
        std::ofstream(apps + "/web.desktop") << "[Desktop Entry]\nType=Application\nName=W\nExec=" << c.exec << "\n";
        EXPECT_EQ(GetText(cmd, nullptr), c.command) << c.exec;
    }
    RegCloseKey(cmd);
}

// Temporary names never end in the name of the file they replace, so a reader of
// the folder never takes one; those of a killed process go at the next start.
TEST(TemporaryFiles, NamesNoReaderTakesAndLeftoversOfEndedProcesses) {
    const std::string name = TemporaryNameFor("/x/autostart/kelo-run-kelo.desktop");
    EXPECT_EQ(name.rfind("/x/autostart/kelo-run-kelo.desktop", 0), 0u);
    EXPECT_NE(name.substr(name.size() - 8), ".desktop");
    EXPECT_NE(TemporaryNameFor("/x/a.sou"), TemporaryNameFor("/x/a.sou"));
    // A name that nearly fills the longest file name is cut, at a character, so
    // that its temporary file can still be made.
    std::string cjk = "a";
    for (int i = 0; i < 83; ++i) cjk += "\xe8\xb4\xa6";  // 账
    for (const std::string& target : {std::string(252, 'a') + ".zq", cjk + ".zq"}) {
        const std::string tempName = TemporaryNameFor("/x/" + target).substr(3);
        EXPECT_LE(tempName.size(), 255u);
        const size_t mark = tempName.find(".kelo-tmp-");
        ASSERT_NE(mark, std::string::npos);
        EXPECT_GT(mark, 200u);
        EXPECT_EQ(target.compare(0, mark, tempName, 0, mark), 0);
        if (target[1] != 'a') {
            EXPECT_EQ(mark % 3, 1u) << mark;  // "a", then whole characters
        }
        const std::wstring wide = TemporaryFileNameFor(L"C:\\x\\" + PathFromUtf8(target));
        EXPECT_LE(PathToUtf8(wide.substr(5)).size(), 255u);
    }

    kelo_test::TempDir dir;
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::vector<std::string> leftovers = {
        "registry.kelo-tmp-" + dead + "-3", "a.sou.kelo-tmp-" + dead + "-0", "default.zq.tmp" + dead + "-12",
        ".tmp-" + dead + "-kelo-run-kelo.desktop"};
    const std::vector<std::string> kept = {"registry", "a.sou", "user.zq.damaged", "x.kelo-tmp-1-0",
                                           "default.zq.tmp" + std::to_string(getpid()) + "-1", "notes.tmp"};
    for (const std::string& f : leftovers) kelo_test::WriteFileBytes(dir.Sub(f), "x");
    for (const std::string& f : kept) kelo_test::WriteFileBytes(dir.Sub(f), "x");
    EXPECT_EQ(RemoveLeftoverTemporaries(dir.path()), 4);
    for (const std::string& f : leftovers) EXPECT_FALSE(kelo_test::FileExists(dir.Sub(f))) << f;
    for (const std::string& f : kept) EXPECT_TRUE(kelo_test::FileExists(dir.Sub(f))) << f;
}

// A process's first registry call, whatever key it opens, puts the autostart
// entries in step with the Run values.
TEST(RegistryTest, TheFirstCallOfAProcessMendsTheAutostartEntries) {
    kelo_test::TestHome home;
    const std::string dir = home.ConfigHome() + "/autostart";
    const std::string written = SetKeloRunValue(dir + "/kelo-run-kelo.desktop");
    ASSERT_FALSE(written.empty());
    ASSERT_EQ(std::remove((dir + "/kelo-run-kelo.desktop").c_str()), 0);
    kelo_test::WriteFileBytes(dir + "/kelo-run-zest.desktop", written);
    PeerProcess peer("registry_peer", {"config"});
    ASSERT_TRUE(peer.started());
    EXPECT_EQ(peer.ReadLine(30000), "opened 0");
    EXPECT_EQ(peer.Wait(), 0);
    // (The peer maps drive C: as a process without a test's drive table does.)
    EXPECT_NE(kelo_test::ReadFileBytes(dir + "/kelo-run-kelo.desktop").find("X-Kelo-Command=C:\\\\kelo.exe\n"),
              std::string::npos);
    EXPECT_FALSE(kelo_test::FileExists(dir + "/kelo-run-zest.desktop"));
}

// The registry cleans its own folder and the autostart folder in a process's first call.
TEST(TemporaryFiles, TheRegistryRemovesItsLeftoversInItsFirstCall) {
    kelo_test::TestHome home;
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string leftovers[] = {
        home.ConfigHome() + "/kelo/registry.kelo-tmp-" + std::to_string(ended) + "-0",
        home.ConfigHome() + "/autostart/kelo-run-kelo.desktop.kelo-tmp-" + std::to_string(ended) + "-1"};
    kelo_test::MakeDirs(home.ConfigHome() + "/kelo");
    kelo_test::MakeDirs(home.ConfigHome() + "/autostart");
    for (const std::string& f : leftovers) kelo_test::WriteFileBytes(f, std::string(40000, 'x'));
    PeerProcess peer("registry_peer", {});
    ASSERT_TRUE(peer.started());
    EXPECT_EQ(peer.ReadLine(30000), "opened 0");
    EXPECT_EQ(peer.Wait(), 0);
    for (const std::string& f : leftovers) EXPECT_FALSE(kelo_test::FileExists(f)) << f;
}
