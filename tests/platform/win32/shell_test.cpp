// Starting programs as argument vectors, deleting trees, command-line splitting,
// the clipboard, tray icons, message boxes and shell links.
#include "platform/win32/shell.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell_links.h"
#include "platform/win32/tray.h"
#include "platform/win32/xdg.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
}

int Code(HINSTANCE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }

std::string MadeBin(const kelo_test::TestHome& home) {
    const std::string bin = home.Home() + "/bin";
    mkdir(bin.c_str(), 0755);
    return bin;
}

// An opener on PATH that does nothing, and each start recorded as it is made.
struct RecordedOpens {
    explicit RecordedOpens(const kelo_test::TestHome& home) : bin(MadeBin(home)), path("PATH", bin) {
        WriteScript(bin + "/xdg-open", "true");
        SetShellExecuteRecorder([this](const ShellExecuteCall& c) {
            calls.push_back(c);
            return true;
        });
    }
    ~RecordedOpens() { SetShellExecuteRecorder(nullptr); }
    const std::string bin;
    kelo_test::ScopedEnv path;
    std::vector<ShellExecuteCall> calls;
};

}  // namespace

TEST(ShellTest, CommandLinesSplitAsTheSystemDoes) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> args;
    };
    const Case cases[] = {
        {L"\"C:\\Program Files\\b.exe\" -osint -url \"%1\"", {L"C:\\Program Files\\b.exe", L"-osint", L"-url", L"%1"}},
        {L"C:\\a\\b.exe   x  y", {L"C:\\a\\b.exe", L"x", L"y"}},
        {L"p a\\\\\\\"b c", {L"p", L"a\\\"b", L"c"}},         // 2n+1 backslashes: n and a quote
        {L"p \"a\\\\\" b", {L"p", L"a\\", L"b"}},              // 2n backslashes before a quote: n
        {L"p a\\b\\\\c", {L"p", L"a\\b\\\\c"}},                // backslashes not before a quote stay
        {L"p \"a b\"c d", {L"p", L"a bc", L"d"}},
        {L"C:\\dir\\x\"y.exe z", {L"C:\\dir\\x\"y.exe", L"z"}},  // the program takes quotes literally inside
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << std::wstring(c.line).size();
    int n = 0;
    LPWSTR* argv = CommandLineToArgvW(L"prog \"one two\" three", &n);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(argv[1], L"one two");
    EXPECT_STREQ(argv[2], L"three");
    LocalFree(argv);
}

TEST(ShellTest, ShellExecuteStartsProgramsWithAnArgumentVectorNeverAShell) {
    kelo_test::TestHome home;
    std::string bin = home.Home() + "/bin";
    mkdir(bin.c_str(), 0755);
    kelo_test::ScopedEnv path("PATH", bin);
    std::string out = home.Home() + "/args.txt";
    std::string prog = bin + "/prog";
    WriteScript(prog, "for a in \"$@\"; do echo \"[$a]\" >> '" + out + "'; done");

    std::vector<ShellExecuteCall> calls;
    SetShellExecuteRecorder([&](const ShellExecuteCall& c) {
        calls.push_back(c);
        return true;  // record only
    });
    std::wstring progWin = ToWindowsPath(prog);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", progWin.c_str(), L"\"a b\" ;rm -rf / $(x)", nullptr, SW_SHOWNORMAL)), 42);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{prog, "a b", ";rm", "-rf", "/", "$(x)"}));

    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"C:\\no\\such.exe", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_FNF);
    // No opener on PATH: a URL cannot be opened.
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"https://example.com/?q=1", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    WriteScript(bin + "/xdg-open", "echo \"[$1]\" >> '" + out + "'");
    EXPECT_EQ(Code(ShellExecuteW(nullptr, nullptr, L"https://example.com/?q=1&x=2", nullptr, nullptr, SW_SHOWNORMAL)), 42);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/xdg-open", "https://example.com/?q=1&x=2"}));
    EXPECT_EQ(calls.size(), 4u);
    // A document whose relative name starts with "-" reaches the opener as a path, not an option.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(home.Home().c_str()), 0);
    std::ofstream(home.Home() + "/-x.txt") << "text";
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"-x.txt", nullptr, nullptr, SW_SHOWNORMAL)), 42);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/xdg-open", "./-x.txt"}));

    // Really started: the program gets exactly those arguments.
    SetShellExecuteRecorder(nullptr);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", progWin.c_str(), L"\"x y\" `z`", nullptr, SW_SHOWNORMAL)), 42);
    std::string got;
    for (int i = 0; i < 3000 && got.size() < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        got.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(got, "[x y]\n[`z`]\n");
}

TEST(ShellTest, AStartedProgramKeepsNoneOfOurSignalSetUpNorOurDescriptorsNorOurSession) {
    kelo_test::TestHome home;
    // What the session end sets up on every thread of ours, an ignored signal and
    // a descriptor open without close-on-exec.
    sigset_t session, before;
    sigemptyset(&session);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&session, sig);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &session, &before), 0);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &previous);
    const int held = open(home.Home().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GT(held, 2);

    const std::string out = home.Home() + "/state.txt";
    const std::wstring tool = ToWindowsPath(std::string(KELO_TEST_BIN_DIR) + "/child_state");
    const std::wstring args(out.begin(), out.end());
    const int started = Code(ShellExecuteW(nullptr, L"open", tool.c_str(), args.c_str(), nullptr, SW_SHOWNORMAL));
    close(held);
    sigaction(SIGUSR1, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_EQ(started, 42);

    std::string got;
    for (int i = 0; i < 3000 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        got.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(got.find("SigBlk:\t0000000000000000\n"), std::string::npos) << got;
    // No signal a program can name is ignored; glibc's start leaves its own two
    // reserved ones (between the standard and the real-time signals) ignored.
    const size_t ign = got.find("SigIgn:\t");
    ASSERT_NE(ign, std::string::npos) << got;
    unsigned long long ignored = std::stoull(got.substr(ign + 8, 16), nullptr, 16);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sig >= 32 && sig < SIGRTMIN) continue;
        EXPECT_FALSE(ignored & (1ull << (sig - 1))) << sig;
    }
    const size_t fds = got.find("fds:");
    ASSERT_NE(fds, std::string::npos) << got;
    std::istringstream list(got.substr(fds + 4));
    for (int fd; list >> fd;) EXPECT_LE(fd, 2) << got;
    // A session and a process group of its own: what ends ours (a Ctrl+C in our
    // terminal, the terminal closing) does not reach it.
    long pid = 0, sid = 0, pgid = 0;
    const size_t ids = got.find("pid: ");
    ASSERT_NE(ids, std::string::npos) << got;
    ASSERT_EQ(std::sscanf(got.c_str() + ids, "pid: %ld sid: %ld pgid: %ld", &pid, &sid, &pgid), 3) << got;
    EXPECT_EQ(sid, pid);
    EXPECT_EQ(pgid, pid);
    EXPECT_NE(sid, static_cast<long>(getsid(0)));
}

TEST(ShellTest, AFileUrlWithADriveLetterOpensThePathThroughTheDriveTable) {
    kelo_test::TestHome home;
    const std::string d = home.AddDrive(L'D', DRIVE_FIXED);
    ASSERT_EQ(mkdir((d + "/my docs").c_str(), 0755), 0);
    std::ofstream(d + "/my docs/a.txt") << "a";
    std::ofstream(d + "/my docs/柯.txt") << "b";
    RecordedOpens opens(home);
    std::vector<ShellExecuteCall>& calls = opens.calls;
    struct Case {
        const wchar_t* file;
        std::string argument;  // what the opener gets
    };
    const Case cases[] = {
        {L"file:///d:/my%20docs/a.txt", d + "/my docs/a.txt"},
        {L"FILE:///D:\\My Docs\\A.txt", d + "/my docs/a.txt"},
        {L"file:///d:/my%20docs/%E6%9F%AF.txt", d + "/my docs/柯.txt"},
        {L"file:///d:/", d + "/"},
        {L"file:///d:", d},
        // Not a drive path: the opener gets the URL as it is.
        {L"file:///tmp/x", "file:///tmp/x"},
        {L"file://d:/x", "file://d:/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", c.file, nullptr, nullptr, SW_SHOWNORMAL)), 42) << c.file;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().argv.back(), c.argument) << c.file;
        EXPECT_EQ(calls.back().file, c.file);
    }
    // A path whose escapes do not decode stays as written; a missing file is reported missing.
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"file:///d:/my%20docs/%ff.txt", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_FNF);
    EXPECT_EQ(calls.back().argv.back(), d + "/my%20docs/%ff.txt");
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"file:///q:/x", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_FNF);
}

// A URL's scheme and the file URL's "file:" are ASCII whatever the process's
// locale: under a UTF-8 one, letters of other scripts are letters too, and some
// (U+0130, U+212A) fold to ASCII ones.
TEST(ShellTest, SchemesAreAsciiUnderAUtf8Locale) {
    kelo_test::TestHome home;
    const std::string d = home.AddDrive(L'D', DRIVE_FIXED);
    std::ofstream(d + "/a.txt") << "a";
    RecordedOpens opens(home);
    std::vector<ShellExecuteCall>& calls = opens.calls;
    const std::string& bin = opens.bin;
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    struct Case {
        const wchar_t* file;
        int code;
        std::string argument;  // the last of what is started, or of what was not found
    };
    const Case cases[] = {
        {L"hTtP+x-y.z://host/", 42, "hTtP+x-y.z://host/"},
        {L"中文://abc", SE_ERR_FNF, ""},
        {L"htt\u00e9p://abc", SE_ERR_FNF, ""},
        {L"FILE:///D:/a.txt", 42, d + "/a.txt"},
        {L"F\u0130LE:///D:/a.txt", SE_ERR_FNF, ""},
        {L"\u212Aelo://x", SE_ERR_FNF, ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", c.file, nullptr, nullptr, SW_SHOWNORMAL)), c.code) << c.file;
        ASSERT_EQ(calls.size(), 1u) << c.file;
        if (c.code == 42) {
            EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/xdg-open", c.argument})) << c.file;
        }
    }
    std::setlocale(LC_CTYPE, old.c_str());
}

TEST(ShellTest, ShellFoldersOpenTheirNearestCounterparts) {
    kelo_test::TestHome home;
    const std::string bin = home.Home() + "/bin";
    mkdir(bin.c_str(), 0755);
    kelo_test::ScopedEnv path("PATH", bin);
    kelo_test::ScopedEnv desktop("XDG_CURRENT_DESKTOP");
    for (const char* program : {"xdg-open", "gnome-control-center", "systemsettings"}) WriteScript(bin + "/" + program, "true");
    std::vector<ShellExecuteCall> calls;
    SetShellExecuteRecorder([&](const ShellExecuteCall& c) {
        calls.push_back(c);
        return true;
    });
    auto open = [](const wchar_t* item) { return Code(ShellExecuteW(nullptr, nullptr, item, nullptr, nullptr, SW_SHOWNORMAL)); };
    const wchar_t kComputer[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    const wchar_t kDocuments[] = L"::{450D8FBA-AD25-11D0-98A8-0800361B1103}";
    const wchar_t kControlPanel[] = L"::{40419485-C444-4567-851A-2DD7BFA1684D}";
    const wchar_t kDeviceManager[] = L"::{74246bfc-4c96-11d0-abef-0020af6b0b7a}";

    EXPECT_EQ(open(kComputer), 42);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/xdg-open", "/"}));
    // The documents folder: the user's own name for it, else ~/Documents, else the home folder.
    EXPECT_EQ(open(kDocuments), 42);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/xdg-open", home.Home()}));
    ASSERT_EQ(mkdir((home.Home() + "/Documents").c_str(), 0755), 0);
    EXPECT_EQ(open(kDocuments), 42);
    EXPECT_EQ(calls.back().argv.back(), home.Home() + "/Documents");
    ASSERT_EQ(mkdir((home.Home() + "/Dokumente").c_str(), 0755), 0);
    std::ofstream(home.ConfigHome() + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                         << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                         << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(open(kDocuments), 42);
    EXPECT_EQ(calls.back().argv.back(), home.Home() + "/Dokumente");
    // The settings program of the desktop in use, else the first one installed.
    EXPECT_EQ(open(kControlPanel), 42);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/gnome-control-center"}));
    {
        kelo_test::ScopedEnv kde("XDG_CURRENT_DESKTOP", "KDE");
        EXPECT_EQ(open(kControlPanel), 42);
        EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/systemsettings"}));
    }
    // A hardware view only when one is installed; nothing else stands for it.
    EXPECT_EQ(open(kDeviceManager), SE_ERR_NOASSOC);
    EXPECT_TRUE(calls.back().argv.empty());
    WriteScript(bin + "/hardinfo", "true");
    EXPECT_EQ(open(kDeviceManager), 42);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{bin + "/hardinfo"}));
    EXPECT_EQ(open(L"::{00000000-0000-0000-0000-000000000000}"), SE_ERR_NOASSOC);
    SetShellExecuteRecorder(nullptr);
}

TEST(ShellTest, AnExecutableFileThatIsNoProgramOpensAsADocument) {
    kelo_test::TestHome home;
    std::string bin = home.Home() + "/bin";
    mkdir(bin.c_str(), 0755);
    kelo_test::ScopedEnv path("PATH", bin);
    std::string out = home.Home() + "/opened.txt";
    WriteScript(bin + "/xdg-open", "echo \"[$1]\" >> '" + out + "'");
    // Drives that keep no rights show every file as executable.
    std::string doc = home.Home() + "/report.txt";
    std::ofstream(doc) << "plain text, no program\n";
    chmod(doc.c_str(), 0755);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", ToWindowsPath(doc).c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 42);
    std::string got;
    for (int i = 0; i < 3000 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        got.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(got, "[" + doc + "]\n");
}

// A file named as a Windows program is a program or nothing: one that may not be
// run, or that the system cannot run, never goes to the desktop's opener (which
// could hand a downloaded .exe to whatever runs such files).
TEST(ShellTest, AFileNamedAsAProgramIsNeverHandedToTheOpener) {
    kelo_test::TestHome home;
    std::string bin = home.Home() + "/bin";
    mkdir(bin.c_str(), 0755);
    kelo_test::ScopedEnv path("PATH", bin);
    WriteScript(bin + "/xdg-open", "true");
    std::vector<ShellExecuteCall> calls;
    SetShellExecuteRecorder([&](const ShellExecuteCall& c) {
        calls.push_back(c);
        return false;
    });
    const std::string updater = home.Home() + "/update.exe";
    std::ofstream(updater) << "#!/bin/sh\n";
    chmod(updater.c_str(), 0644);
    for (const wchar_t* parameters : {static_cast<const wchar_t*>(nullptr), L"-p \"x\""}) {
        EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", ToWindowsPath(updater).c_str(), parameters, nullptr,
                                     SW_SHOWNORMAL)),
                  SE_ERR_ACCESSDENIED);
        EXPECT_EQ(calls.back().argv, std::vector<std::string>{updater});
    }
    // Marked as a program, it starts as one, with its arguments.
    EXPECT_FALSE(MarkAsProgram(ToWindowsPath(home.Home() + "/none.exe").c_str()));
    ASSERT_TRUE(MarkAsProgram(ToWindowsPath(updater).c_str()));
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", ToWindowsPath(updater).c_str(), L"-p \"x y\"", nullptr,
                                 SW_SHOWNORMAL)),
              42);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{updater, "-p", "x y"}));
    // Executable but nothing the system can run: not started, and not opened either.
    const std::string other = home.Home() + "/setup.EXE";
    std::ofstream(other) << "MZ no program for this system\n";
    chmod(other.c_str(), 0755);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", ToWindowsPath(other).c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    SetShellExecuteRecorder(nullptr);
}

// A file counts as a program only when the system would start it: the answer
// agrees with an actual start of each file.
TEST(ShellTest, AProgramFileIsOneTheSystemCanStart) {
    kelo_test::TestHome home;
    const std::string dir = home.Home() + "/kinds";
    mkdir(dir.c_str(), 0755);
    std::string elf;
    {
        std::ifstream in("/bin/true", std::ios::binary);
        elf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(elf.size(), 64u);
    std::string otherMachine = elf;
    otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7f);  // e_machine
    std::string missingLoader = elf;
    const size_t loader = missingLoader.find("/ld-");
    ASSERT_NE(loader, std::string::npos);
    missingLoader.replace(loader, 4, "/no-");
    std::string random;
    unsigned seed = 54;
    for (int i = 0; i < 200; ++i) random.push_back(static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16));
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        bool runs;
    } cases[] = {
        {"this machine's program", elf, 0755, true},
        {"another processor's program", otherMachine, 0755, false},
        {"a program whose loader is missing", missingLoader, 0755, false},
        {"200 random bytes", random, 0755, false},
        {"a Windows program", std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(120, '\0') + "PE\0\0", 0755, false},
        {"a shell script", "#!/bin/sh\nexit 0\n", 0755, true},
        {"a script with blanks and an option", "#!  /bin/sh -e\nexit 0\n", 0755, true},
        {"a script of one line", "#!/bin/sh", 0755, true},
        {"a script naming a missing interpreter", "#!/no/such/interpreter\nexit 0\n", 0755, false},
        {"a script whose interpreter is a script", "#!" + dir + "/inner-good\nexit 0\n", 0755, true},
        {"a script whose interpreter's interpreter is missing", "#!" + dir + "/inner-bad\nexit 0\n", 0755, false},
        {"a script whose interpreter may not run", "#!" + dir + "/inner-plain\nexit 0\n", 0755, false},
        {"a script without its run bit", "#!/bin/sh\nexit 0\n", 0644, false},
        {"an empty file", "", 0755, false},
    };
    auto put = [](const std::string& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        chmod(path.c_str(), mode);
    };
    put(dir + "/inner-good", "#!/bin/sh\nexit 0\n", 0755);
    put(dir + "/inner-bad", "#!/no/such/interpreter\n", 0755);
    put(dir + "/inner-plain", "#!/bin/sh\nexit 0\n", 0644);
    // Whether the system starts path and it runs (each program here ends with 0):
    // a start fails at once, or the program is killed before it runs.
    auto starts = [](const std::string& path) {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        char* env[] = {nullptr};
        pid_t pid;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, env) != 0) return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/update" + std::to_string(n++) + ".exe";
        put(path, c.bytes, c.mode);
        EXPECT_EQ(IsProgramFile(ToWindowsPath(path).c_str()) != FALSE, c.runs);
        EXPECT_EQ(starts(path), c.runs);
    }
    EXPECT_FALSE(IsProgramFile(ToWindowsPath(dir).c_str()));
    EXPECT_FALSE(IsProgramFile(ToWindowsPath(dir + "/none.exe").c_str()));
}

TEST(ShellTest, FileOperationDeletesWholeTrees) {
    kelo_test::TestHome home;
    std::string dir = home.Home() + "/old/sub";
    ASSERT_EQ(system(("mkdir -p '" + dir + "' && touch '" + dir + "/f' '" + home.Home() + "/old/g'").c_str()), 0);
    std::wstring from = ToWindowsPath(home.Home() + "/old");
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = 0x214;
    EXPECT_EQ(SHFileOperationW(&op), 0);
    struct stat st;
    EXPECT_NE(stat((home.Home() + "/old").c_str(), &st), 0);
    EXPECT_NE(SHFileOperationW(&op), 0);  // gone already
    const wchar_t root[] = L"C:\\\0";
    op.pFrom = root;
    EXPECT_NE(SHFileOperationW(&op), 0);
    EXPECT_EQ(stat(home.Home().c_str(), &st), 0);  // a drive is never deleted
}

// A name that is not there is not looked up without regard to case: what
// differs only in case belongs to another program.
TEST(ShellTest, FileOperationDeletesOnlyTheExactNameAndNothingALinkLeadsTo) {
    kelo_test::TestHome home;
    const std::string h = home.Home();
    const struct {
        const char* present;  // made below home (a trailing "/" makes a folder)
        const char* asked;    // the name handed to the delete
        bool deleted;
    } cases[] = {
        {"tarnel/", "Tarnel", false},
        {"TARNEL/", "Tarnel", false},
        {"Tarnel/", "Tarnel", true},
        {"kelo.DESKTOP", "kelo.lnk", false},
        {"Kelo.desktop", "kelo.lnk", false},
        {"kelo.desktop", "kelo.LNK", true},
        {"notes.txt", "NOTES", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.present) + " asked as " + c.asked);
        const std::string made = h + "/case/" + c.present;
        ASSERT_EQ(system(("rm -rf '" + h + "/case' && mkdir -p '" + h + "/case'").c_str()), 0);
        if (made.back() == '/') ASSERT_EQ(system(("mkdir -p '" + made + "' && touch '" + made + "f'").c_str()), 0);
        else ASSERT_EQ(system(("touch '" + made + "'").c_str()), 0);
        std::wstring from = ToWindowsPath(h + "/case") + L"\\" + PathFromUtf8(c.asked);
        from.push_back(L'\0');
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = 0x214;
        EXPECT_EQ(SHFileOperationW(&op) == 0, c.deleted);
        struct stat st;
        EXPECT_EQ(lstat(made.c_str(), &st) != 0, c.deleted);
    }
    // A link inside the tree goes; the folder it leads to and what it holds stay.
    ASSERT_EQ(system(("mkdir -p '" + h + "/tree/sub' '" + h + "/theirs' && touch '" + h + "/theirs/keep' && ln -s '" +
                      h + "/theirs' '" + h + "/tree/sub/link'").c_str()),
              0);
    std::wstring tree = ToWindowsPath(h + "/tree");
    tree.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = tree.c_str();
    op.fFlags = 0x214;
    EXPECT_EQ(SHFileOperationW(&op), 0);
    struct stat st;
    EXPECT_NE(lstat((h + "/tree").c_str(), &st), 0);
    EXPECT_EQ(stat((h + "/theirs/keep").c_str(), &st), 0);
}

TEST(ShellTest, ClipboardAndTrayAreVisibleToTestsAndABoxWithoutTheToolkitAnswersItsDefault) {
    kelo_test::TestHome home;
    std::wstring text = L"3+4=7 翻译";
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(mem), text.c_str(), text.size() * sizeof(wchar_t));
    GlobalUnlock(mem);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, mem), nullptr);
    CloseClipboard();
    EXPECT_EQ(headless::ClipboardText(), text);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const wchar_t*>(GetClipboardData(CF_UNICODETEXT)), text.c_str());
    CloseClipboard();

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"TrayOwner";
    RegisterClassExW(&wc);
    HWND box = CreateWindowExW(0, L"TrayOwner", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    NOTIFYICONDATAW nid{};
    nid.cbSize = 956;
    nid.hWnd = box;
    nid.uID = 128;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_USER + 103;
    wcscpy(nid.szTip, L"柯洛");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid));
    ASSERT_EQ(TrayIcons().size(), 1u);
    EXPECT_EQ(TrayIcons()[0].tip, L"柯洛");
    ASSERT_TRUE(ClickTrayIcon(box, 128, WM_RBUTTONDOWN));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, box, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 103u);
    EXPECT_EQ(m.wParam, 128u);
    EXPECT_EQ(m.lParam, static_cast<LPARAM>(WM_RBUTTONDOWN));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid));  // gone
    DestroyWindow(box);

    // Without the window toolkit no one can be asked: the default button answers.
    EXPECT_EQ(MessageBoxW(nullptr, L"无法连接", L"提示", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, L"x", L"提示", MB_OK), IDOK);
}

TEST(ShellTest, ShellLinksAreDesktopEntriesThatResolveBack) {
    kelo_test::TestHome home;
    std::string desktop = home.Home() + "/Desktop";
    mkdir(desktop.c_str(), 0755);
    std::wstring target = L"C:\\Program Files\\kelo\\kelo.exe";
    std::wstring link = ToWindowsPath(desktop) + L"\\柯洛.lnk";
    ShellLink out;
    out.SetPath(target.c_str());
    out.SetArguments(L"-show");
    out.SetDescription(L"柯洛 search");
    ASSERT_EQ(out.Save(link.c_str()), S_OK);
    std::string file = desktop + "/柯洛.desktop";
    auto keys = xdg::ReadDesktopEntry(file);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(xdg::SplitExec(keys["Exec"]), (std::vector<std::string>{ToLinuxPath(target), "-show"}));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    ShellLink in;
    ASSERT_EQ(in.Load(link.c_str()), S_OK);
    ASSERT_EQ(in.Resolve(nullptr, SLR_NO_UI), S_OK);
    wchar_t path[MAX_PATH];
    ASSERT_EQ(in.GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH), S_OK);
    EXPECT_EQ(std::wstring(path), target);
    ShellLink missing;
    EXPECT_NE(missing.Load(L"C:\\nowhere\\x.lnk"), S_OK);
}

TEST(ShellTest, FileIconsComeFromIconSizedPicturesOnly) {
    kelo_test::TestHome home;
    auto writePng = [](const std::string& path, int w, int h) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    };
    auto iconSize = [](const std::string& path, int* w, int* h) {
        SHFILEINFOW info{};
        std::wstring p = ToWindowsPath(path);
        if (!SHGetFileInfoW(p.c_str(), 0, &info, sizeof info, SHGFI_ICON)) return false;
        bool ok = GetIconPixels(info.hIcon, w, h, nullptr);
        DestroyIcon(info.hIcon);
        return ok;
    };
    std::string small = home.Home() + "/small.png", huge = home.Home() + "/huge.png";
    writePng(small, 48, 40);
    // A few kilobytes on disk, but far more pixels than any icon once decoded.
    writePng(huge, 2000, 1100);
    std::ofstream(home.Home() + "/app.desktop") << "[Desktop Entry]\nType=Application\nIcon=" << small << "\n";
    // A theme name is the picture the icon theme holds under it.
    const std::string themed = home.DataHome() + "/icons/hicolor/48x48/apps";
    kelo_test::MakeDirs(themed);
    std::ofstream(home.DataHome() + "/icons/hicolor/index.theme")
        << "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Fixed\n";
    writePng(themed + "/kelo-themed.png", 48, 44);
    std::ofstream(home.Home() + "/themed.desktop") << "[Desktop Entry]\nType=Application\nIcon=kelo-themed\n";
    std::ofstream(home.Home() + "/unknown.desktop") << "[Desktop Entry]\nType=Application\nIcon=../kelo-themed\n";
    struct Case {
        std::string path;
        int width, height;
    } cases[] = {
        {small, 48, 40},
        {home.Home() + "/app.desktop", 48, 40},
        {huge, 32, 32},  // the generic icon
        {home.Home() + "/themed.desktop", 48, 44},
        {home.Home() + "/unknown.desktop", 32, 32},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        ASSERT_TRUE(iconSize(c.path, &w, &h)) << c.path;
        EXPECT_EQ(w, c.width) << c.path;
        EXPECT_EQ(h, c.height) << c.path;
    }
    int w = 0, h = 0;
    EXPECT_FALSE(iconSize(home.Home() + "/missing.png", &w, &h));
}

// A program's menu entry: the one that names that very file wins over one that
// names a launcher of the same file name, wherever each lies; an entry that one of
// the same id in an earlier folder hides (here, marked deleted) is no entry.
TEST(ShellTest, TheMenuEntryOfAProgram) {
    kelo_test::TestHome home;
    kelo_test::TempDir shared;
    kelo_test::ScopedEnv dataDirs("XDG_DATA_DIRS", shared.path());
    const std::string c = home.DriveC();
    kelo_test::ScopedEnv path("PATH", c + "/bin:/usr/bin:/bin");
    const std::string user = home.DataHome() + "/applications", system = shared.Sub("applications");
    kelo_test::MakeDirs(user);
    kelo_test::MakeDirs(system);
    const std::string alpha = c + "/opt/alpha/alpha", beta = c + "/opt/beta/beta", delta = c + "/bin/delta";
    for (const std::string& p : {alpha, beta, delta, c + "/opt/other/alpha"}) {
        kelo_test::MakeDirs(p.substr(0, p.find_last_of('/')));
        WriteScript(p, "");
    }
    const struct {
        std::string file, content;
    } entries[] = {
        {user + "/a-launcher.desktop", "[Desktop Entry]\nType=Application\nExec=/usr/bin/alpha %u\n"},
        {system + "/alpha.desktop", "[Desktop Entry]\nType=Application\nExec=\"" + alpha + "\" %U\n"},
        {user + "/beta.desktop", "[Desktop Entry]\nType=Application\nHidden=true\nExec=/bin/true\n"},
        {system + "/beta.desktop", "[Desktop Entry]\nType=Application\nExec=" + beta + "\n"},
        {system + "/delta.desktop", "[Desktop Entry]\nType=Application\nExec=delta %f\n"},
        {system + "/delta-site.desktop", "[Desktop Entry]\nType=Link\nExec=" + delta + "\nURL=http://x/\n"},
    };
    for (const auto& e : entries) std::ofstream(e.file) << e.content;
    const struct {
        std::string program, entry;
    } cases[] = {
        {alpha, system + "/alpha.desktop"},
        {c + "/opt/other/alpha", user + "/a-launcher.desktop"},
        {beta, ""},
        {delta, system + "/delta.desktop"},
        {c + "/opt/none/none", ""},
        {"alpha", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(xdg::EntryOfProgram(k.program), k.entry) << k.program;
}

// The entries are read once and kept between lookups: an entry written, changed or
// removed since, a folder of entries made since, and another PATH are all seen at
// the next lookup.
TEST(ShellTest, TheMenuEntryOfAProgramFollowsTheFoldersAndPath) {
    kelo_test::TestHome home;
    kelo_test::TempDir shared;
    kelo_test::ScopedEnv dataDirs("XDG_DATA_DIRS", shared.path());
    const std::string c = home.DriveC();
    kelo_test::ScopedEnv path("PATH", c + "/bin:/usr/bin:/bin");
    const std::string user = home.DataHome() + "/applications", system = shared.Sub("applications");
    kelo_test::MakeDirs(system);
    const std::string gamma = c + "/bin/gamma", other = c + "/other/gamma";
    for (const std::string& p : {gamma, other}) {
        kelo_test::MakeDirs(p.substr(0, p.find_last_of('/')));
        WriteScript(p, "");
    }
    EXPECT_EQ(xdg::EntryOfProgram(gamma), "");
    std::ofstream(system + "/gamma.desktop") << "[Desktop Entry]\nType=Application\nExec=gamma %f\n";
    EXPECT_EQ(xdg::EntryOfProgram(gamma), system + "/gamma.desktop");
    // The user's folder, missing until now, holds an entry of the same id.
    kelo_test::MakeDirs(user);
    std::ofstream(user + "/gamma.desktop") << "[Desktop Entry]\nType=Application\nExec=" + gamma + " --user\n";
    EXPECT_EQ(xdg::EntryOfProgram(gamma), user + "/gamma.desktop");
    std::ofstream(user + "/gamma.desktop") << "[Desktop Entry]\nType=Application\nHidden=true\n";
    EXPECT_EQ(xdg::EntryOfProgram(gamma), "");
    ASSERT_EQ(std::remove((user + "/gamma.desktop").c_str()), 0);
    EXPECT_EQ(xdg::EntryOfProgram(gamma), system + "/gamma.desktop");
    {
        // The bare name now runs another program of that name.
        kelo_test::ScopedEnv otherPath("PATH", c + "/other:/usr/bin:/bin");
        EXPECT_EQ(xdg::EntryOfProgram(other), system + "/gamma.desktop");
        EXPECT_EQ(xdg::EntryOfProgram(gamma), system + "/gamma.desktop");  // same file name, no exact match
    }
    ASSERT_EQ(std::remove((system + "/gamma.desktop").c_str()), 0);
    EXPECT_EQ(xdg::EntryOfProgram(gamma), "");
}

// An entry started from its file gets what its field codes stand for: the icon
// option, its name and its own file; the codes of files and addresses stand for
// nothing when it is given none.
TEST(ShellTest, AnEntryStartedFromItsFileHasItsFieldCodesExpanded) {
    kelo_test::TestHome home;
    RecordedOpens opens(home);
    WriteScript(opens.bin + "/prog", "true");
    const std::string apps = home.DataHome() + "/applications";
    kelo_test::MakeDirs(apps);
    struct Case {
        std::string lines;
        std::vector<std::string> arguments;
    };
    const std::string entry = apps + "/codes.desktop";
    const Case cases[] = {
        {"Icon=web-browser\nExec=prog codes %i %c %k %u %U %f %F %d %%",
         {"codes", "--icon", "web-browser", "Codes", entry, "%"}},
        {"Exec=prog codes %i --name=%c", {"codes", "--name=Codes"}},
    };
    for (const Case& c : cases) {
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Codes\n" << c.lines << "\n";
        ASSERT_GT(Code(ShellExecuteW(nullptr, L"open", ToWindowsPath(entry).c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
        std::vector<std::string> expected{opens.bin + "/prog"};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(opens.calls.back().argv, expected) << c.lines;
    }
}

// A link entry opens the address it points at, not its own text.
TEST(ShellTest, ALinkEntryOpensItsAddress) {
    kelo_test::TestHome home;
    RecordedOpens opens(home);
    const std::string apps = home.DataHome() + "/applications";
    kelo_test::MakeDirs(apps);
    std::ofstream(apps + "/site.desktop") << "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com/x?a=1\n";
    ASSERT_GT(Code(ShellExecuteW(nullptr, L"open", ToWindowsPath(apps + "/site.desktop").c_str(), nullptr, nullptr,
                                 SW_SHOWNORMAL)),
              32);
    EXPECT_EQ(opens.calls.back().argv, (std::vector<std::string>{opens.bin + "/xdg-open", "https://example.com/x?a=1"}));
}

// An entry meant only for other desktops, or not for this one, is not in its menus.
TEST(ShellTest, EntriesForOtherDesktopsAreHiddenFromTheMenus) {
    kelo_test::TestHome home;
    const std::string apps = home.DataHome() + "/applications";
    kelo_test::MakeDirs(apps);
    struct Case {
        const char* key;
        const char* desktops;
        const char* current;  // XDG_CURRENT_DESKTOP, null: unset
        bool hidden;
    };
    const Case cases[] = {
        {"OnlyShowIn", "GNOME;", "openbox", true},     {"OnlyShowIn", "GNOME;", nullptr, true},
        {"OnlyShowIn", "GNOME;", "GNOME", false},      {"OnlyShowIn", "KDE;GNOME;", "ubuntu:GNOME", false},
        {"OnlyShowIn", "gnome;", "GNOME", true},       {"NotShowIn", "KDE;", "KDE", true},
        {"NotShowIn", "KDE;", "openbox", false},       {"NotShowIn", "KDE;", nullptr, false},
    };
    const std::string entry = apps + "/only.desktop";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.desktops + " on " + (c.current ? c.current : "(none)"));
        std::unique_ptr<kelo_test::ScopedEnv> current;
        if (c.current) current = std::make_unique<kelo_test::ScopedEnv>("XDG_CURRENT_DESKTOP", c.current);
        else current = std::make_unique<kelo_test::ScopedEnv>("XDG_CURRENT_DESKTOP");
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Only\nExec=/bin/true\n"
                             << c.key << "=" << c.desktops << "\n";
        ShellLink link;
        ASSERT_EQ(link.Load(ToWindowsPath(entry).c_str()), S_OK);
        EXPECT_EQ(link.HiddenFromMenus(), c.hidden);
    }
}
