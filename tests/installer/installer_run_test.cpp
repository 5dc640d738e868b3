// The installer end to end, in a home of its own on the headless desktop: its
// windows clicked through start, path, options, invitation code and finish; then
// the installation it leaves, and the installed kelo started from it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "core/registry_key.h"
#include "core/text_file.h"
#include "installer/installer_main.h"
#include "installer/option_wnds.h"
#include "installer/progress.h"
#include "installer/unpack.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/paths.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_links.h"
#include "platform/win32/text.h"
#include "tests/installer/installer_driver.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/test_home.h"

extern char** environ;

namespace {

using installer_test::ClickControl;
using installer_test::FindInstallerWindow;
using installer_test::WaitFor;

struct Process {
    pid_t pid = -1;
    explicit Process(const std::vector<std::string>& args) {
        std::vector<std::string> a = args;
        std::vector<char*> argv;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, a[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }
    // The exit code, or -1 when it did not end within 30 s.
    int Wait() {
        for (int i = 0; i < 3000 && pid > 0; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    ~Process() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::string Read(const std::string& path) { return kelo_test::ReadFileBytes(path); }

class InstallerRunTest : public testing::Test {
protected:
    void SetUp() override {
        win::SetShellExecuteRecorder([this](const win::ShellExecuteCall& call) {
            std::lock_guard<std::mutex> guard(mutex);
            calls.push_back(call);
            return true;  // nothing is started by the installer here; the test starts kelo itself
        });
        // The shortest timetable: A = 100, B = 0.
        int n = 0;
        SetProgressRandom([n]() mutable { return n++ == 0 ? 32767 : 0; });
    }
    void TearDown() override {
        if (runner.joinable()) runner.join();
        win::SetShellExecuteRecorder(nullptr);
        SetProgressRandom(nullptr);
    }
    void Start() {
        runner = std::thread([this] {
            result = RunInstaller(nullptr);
            ended = true;
        });
        ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"ReadyBar") && FindInstallerWindow(L"XMLwnd"); }));
    }
    std::vector<win::ShellExecuteCall> Calls() {
        std::lock_guard<std::mutex> guard(mutex);
        return calls;
    }

    kelo_test::TestHome home;
    std::mutex mutex;
    std::vector<win::ShellExecuteCall> calls;
    kelo_test::MessageBoxAnswerer boxes{"installer_run_box"};
    std::thread runner;
    std::atomic<bool> ended{false};
    int result = -1;
};

TEST_F(InstallerRunTest, ClicksThroughEveryStageAndLeavesAnInstallationFromWhichKeloStarts) {
    // A chosen folder with a name outside every narrow code page's reach.
    const std::string programFiles = home.Home() + "/.local/opt";
    const std::string chosen = programFiles + "/Apps 应用";
    kelo_test::MakeDirs(chosen);
    // An earlier version's autostart values go.
    {
        CRegistryKey run(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
        run.WriteRunValue(L"old", 3);
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegOpenKeyExW(win::HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                     win::KEY_WRITE, &key),
                  0);
        const wchar_t value[] = L"\"C:\\old\\zest.exe\"";
        win::RegSetValueExW(key, L"zest", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value), sizeof value);
        win::RegCloseKey(key);
    }
    Start();
    installer_test::Capture("1_ready");

    // Path: "自定义" shows the path bar; "更改" opens the folder chooser, where the
    // folder is picked from the list.
    ASSERT_TRUE(ClickControl(L"XMLwnd", L"path"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"PathBar") != nullptr; }));
    installer_test::Capture("2_path_bar");
    ASSERT_TRUE(ClickControl(L"PathBar", L"choiceFileB"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"FolderDialog") != nullptr; }));
    ASSERT_TRUE(WaitFor([] { return ClickControl(L"FolderDialog", L"sub"); }));
    ASSERT_TRUE(WaitFor([&] {
        auto* d = FindInstallerWindow(L"FolderDialog");
        auto* e = d ? d->GetPaintManager()->FindControl(L"folderEdt") : nullptr;
        return e && e->GetText() == L"~/.local/opt/Apps 应用";
    }));
    installer_test::Capture("3_folder_chooser");
    ASSERT_TRUE(ClickControl(L"FolderDialog", L"ok"));
    ASSERT_TRUE(WaitFor([] {
        auto* bar = FindInstallerWindow(L"PathBar");
        auto* e = bar ? bar->GetPaintManager()->FindControl(L"choiceFileL") : nullptr;
        return !FindInstallerWindow(L"FolderDialog") && e && e->GetText() == L"~/.local/opt/Apps 应用";
    }));
    installer_test::Capture("3b_path_picked");

    // Options: the help page off; then the invitation code.
    ASSERT_TRUE(ClickControl(L"XMLwnd", L"invitation"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"Tray") != nullptr; }));
    ASSERT_TRUE(ClickControl(L"Tray", L"helpChk"));
    installer_test::Capture("4_options");
    ASSERT_TRUE(ClickControl(L"Tray", L"invatationkelo"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"Invitation") && !FindInstallerWindow(L"Tray"); }));
    installer_test::Capture("5_invitation_box");
    ASSERT_TRUE(ClickControl(L"Invitation", L"codeEdt"));
    // Typing waits for the edit's own window, which the click starts.
    ASSERT_TRUE(WaitFor([] {
        wchar_t cls[64] = {};
        win::GetClassNameW(win::GetFocus(), cls, 64);
        return std::wstring(cls) == L"DuiNativeEdit";
    }));
    win::headless::TypeText(L"K1234");
    ASSERT_TRUE(ClickControl(L"Invitation", L"codeEdt"));  // a second click keeps the code
    ASSERT_TRUE(WaitFor([] {
        auto* box = FindInstallerWindow(L"Invitation");
        return box && box->GetPaintManager()->FindControl(L"codeEdt")->GetText() == L"K1234";
    }));
    installer_test::Capture("6_invitation_typed");
    ASSERT_TRUE(ClickControl(L"Invitation", L"confirm"));
    ASSERT_TRUE(WaitFor([] { return !FindInstallerWindow(L"Invitation"); }));

    // Start: the progress stage, then the finish bar.
    ASSERT_TRUE(ClickControl(L"ReadyBar", L"installer"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"Progress") && FindInstallerWindow(L"FlashWnd"); }));
    ASSERT_TRUE(WaitFor([] {
        auto* bar = FindInstallerWindow(L"Progress");
        auto* v = bar ? bar->GetPaintManager()->FindControl(L"value") : nullptr;
        return v && v->GetText() != L"0%";
    }));
    installer_test::Capture("7_progress");
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"Finish") != nullptr; }));
    EXPECT_TRUE(WaitFor([] { return FindInstallerWindow(L"Progress") == nullptr; }));
    installer_test::Capture("8_finish");
    ASSERT_TRUE(ClickControl(L"Finish", L"open"));
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
    runner.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(boxes.Shown().empty());

    // The program folder and the per-user files.
    const std::string program = chosen + "/Tarnel";
    for (const char* f : {"/kelo", "/kelo-box", "/default.zq", "/data/kelolocal.sqlite", "/skin/zq_wnd_bk.png", "/kelo.png"})
        EXPECT_TRUE(kelo_test::FileExists(program + f)) << f;
    const std::string user = home.ConfigHome() + "/Tarnel";
    for (const char* f : {"/zestUser.zq", "/data/kelolocal.sqlite", "/default.zq", "/plugin/sample.sou", "/log/install.log"})
        EXPECT_TRUE(kelo_test::FileExists(user + f)) << f;
    EXPECT_EQ(Read(user + "/default.zq"), Read(program + "/default.zq"));
    std::string code;
    {
        const std::wstring pxyPath = win::PathFromUtf8(user + "/pxy.zq");
        CTextFile pxy(pxyPath.c_str(), L"rb", true);
        ASSERT_TRUE(pxy.ReadAll(code));
    }
    EXPECT_EQ(code, "The code is:K1234");
    const std::string log = Read(user + "/log/install.log");
    EXPECT_NE(log.find(" [INFO ]  install starting."), std::string::npos);
    EXPECT_NE(log.find(" [DEBUG] "), std::string::npos);  // the toolkit's report of the missing movie player

    // The links and the autostart value.
    const std::string apps = home.DataHome() + "/applications";
    for (const std::string& link : {home.Home() + "/Desktop/柯洛.desktop", apps + "/柯洛.desktop",
                                    apps + "/柯洛/卸载柯洛.desktop"})
        EXPECT_TRUE(kelo_test::FileExists(link)) << link;
    win::ShellLink uninstall;
    ASSERT_EQ(uninstall.Load(win::PathFromUtf8(apps + "/柯洛/卸载柯洛.lnk").c_str()), win::S_OK);
    EXPECT_EQ(win::ToLinuxPath(uninstall.Target()), program + "/uninstall");
    CRegistryKey run(L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    wchar_t value[512] = {};
    ASSERT_TRUE(run.ReadValue(sizeof value, L"kelo", value));
    EXPECT_EQ(win::ToLinuxPath(std::wstring(value).substr(1, std::wcslen(value) - 2)), program + "/kelo");
    EXPECT_FALSE(run.ReadValue(0, L"zest", nullptr));
    EXPECT_TRUE(kelo_test::FileExists(home.ConfigHome() + "/autostart/kelo-run-kelo.desktop"));

    // kelo was started from the installed folder (and the help page, switched off, was not opened).
    std::vector<std::string> keloArgv;
    for (const win::ShellExecuteCall& c : Calls()) {
        EXPECT_EQ(c.file.find(L"help"), std::wstring::npos);
        EXPECT_EQ(c.parameters.find(L"help.html"), std::wstring::npos);
        if (!c.argv.empty() && c.argv[0] == program + "/kelo") keloArgv = c.argv;
    }
    ASSERT_EQ(keloArgv.size(), 1u);
    Process kelo(keloArgv);
    ASSERT_GT(kelo.pid, 0);
    const std::string keloLog = home.ConfigHome() + "/Tarnel/log/zq.log";
    ASSERT_TRUE(WaitFor([&] { return Read(keloLog).find("Started") != std::string::npos; })) << Read(keloLog);
    Process quit({program + "/kelo", "quit"});
    EXPECT_EQ(quit.Wait(), 0);
    EXPECT_EQ(kelo.Wait(), 0) << Read(keloLog);
    // kelo read the invitation code once and took it.
    EXPECT_FALSE(kelo_test::FileExists(user + "/pxy.zq"));
}

// The text of a named control of the first window of a class, read on its thread.
std::wstring ControlText(const wchar_t* className, const wchar_t* name) {
    std::wstring text;
    dui::WindowImplBase* window = FindInstallerWindow(className);
    if (!window) return text;
    installer_test::OnWindowThread(window->GetHWND(), [&] {
        if (dui::CControlUI* control = window->GetPaintManager()->FindControl(name)) text = control->GetText();
    });
    return text;
}

// Types text into the path bar's edit as a person does: a click enables it, a
// second one puts the caret in it; what stood there is emptied first.
bool TypeIntoPathEdit(const std::wstring& text) {
    dui::WindowImplBase* bar = FindInstallerWindow(L"PathBar");
    if (!bar) return false;
    installer_test::OnWindowThread(bar->GetHWND(), [&] {
        if (dui::CControlUI* edit = bar->GetPaintManager()->FindControl(L"choiceFileL")) edit->SetText(L"");
    });
    if (!ClickControl(L"PathBar", L"choiceFileL") || !ClickControl(L"PathBar", L"choiceFileL")) return false;
    if (!WaitFor([] {
            wchar_t cls[64] = {};
            win::GetClassNameW(win::GetFocus(), cls, 64);
            return std::wstring(cls) == L"DuiNativeEdit";
        }))
        return false;
    win::headless::TypeText(text);
    return WaitFor([&] { return ControlText(L"PathBar", L"choiceFileL") == text; });
}

TEST_F(InstallerRunTest, ThePathBarTakesLongFoldersRefusesRelativeOnesAndItsChooserOpensWhereAFolderIs) {
    // A folder whose path, as shown, is longer than an edit's usual 255 characters.
    std::string shown = "~/.local/opt";
    for (char c : {'a', 'b', 'c'}) shown += "/" + std::string(90, c);
    const std::string longFolder = home.Home() + shown.substr(1);
    kelo_test::MakeDirs(longFolder + "/child");
    // A folder relative to the folder the installer runs in.
    kelo_test::MakeDirs(home.Home() + "/relapps");
    ASSERT_EQ(::chdir(home.Home().c_str()), 0);
    Start();
    ASSERT_TRUE(ClickControl(L"XMLwnd", L"path"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"PathBar") != nullptr; }));

    ASSERT_TRUE(TypeIntoPathEdit(win::PathFromUtf8(shown)));
    dui::WindowImplBase* bar = FindInstallerWindow(L"PathBar");
    std::wstring folder;
    installer_test::OnWindowThread(bar->GetHWND(), [&] { folder = static_cast<CInstallerPathBar*>(bar)->FolderText(); });
    EXPECT_EQ(win::ToLinuxPath(folder), longFolder);
    installer_test::Capture("path_long");

    // The chooser on a folder that is not there yet opens at the nearest one that is.
    ASSERT_TRUE(TypeIntoPathEdit(win::PathFromUtf8(shown + "/new/deeper")));
    ASSERT_TRUE(ClickControl(L"PathBar", L"choiceFileB"));
    ASSERT_TRUE(WaitFor([&] { return ControlText(L"FolderDialog", L"folderEdt") == win::PathFromUtf8(shown); }))
        << win::PathToUtf8(ControlText(L"FolderDialog", L"folderEdt"));
    EXPECT_EQ(ControlText(L"FolderDialog", L"sub"), L"child");
    installer_test::Capture("path_chooser_nearest");
    ASSERT_TRUE(ClickControl(L"FolderDialog", L"up"));
    EXPECT_TRUE(WaitFor([&] {
        return ControlText(L"FolderDialog", L"folderEdt") == win::PathFromUtf8(shown.substr(0, shown.rfind('/')));
    }));
    ASSERT_TRUE(ClickControl(L"FolderDialog", L"cancel"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"FolderDialog") == nullptr; }));

    // A relative folder is refused as a missing one is, and nothing is written.
    ASSERT_TRUE(TypeIntoPathEdit(L"relapps"));
    ASSERT_TRUE(ClickControl(L"ReadyBar", L"installer"));
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.Shown()[0].text, L"输入安装地址无效，请重新选择输入");
    EXPECT_EQ(FindInstallerWindow(L"Progress"), nullptr);
    EXPECT_FALSE(kelo_test::FileExists(home.Home() + "/relapps/Tarnel"));

    // A folder with a backslash in its name is refused with a logged reason, and
    // nothing is written in it or where the backslash would have split it.
    kelo_test::MakeDirs(home.Home() + "/pick/back\\slash");
    ASSERT_TRUE(TypeIntoPathEdit(L"~/pick/back\\slash"));
    ASSERT_TRUE(ClickControl(L"ReadyBar", L"installer"));
    ASSERT_TRUE(boxes.WaitForAnswered(2));
    EXPECT_EQ(boxes.Shown()[1].text, L"安装路径不能包含字符\"\\\"，请重新选择输入");
    EXPECT_EQ(FindInstallerWindow(L"Progress"), nullptr);
    EXPECT_FALSE(kelo_test::FileExists(home.Home() + "/pick/back\\slash/Tarnel"));
    EXPECT_FALSE(kelo_test::FileExists(home.Home() + "/pick/back"));
    EXPECT_FALSE(kelo_test::FileExists(home.DataHome() + "/applications"));
    EXPECT_FALSE(kelo_test::FileExists(home.ConfigHome() + "/autostart"));
    std::wstring log;  // in code page 936
    ASSERT_TRUE(win::MultiByteToWide(win::CP_GBK, Read(home.ConfigHome() + "/Tarnel/log/install.log"), log));
    EXPECT_NE(log.find(L" [ERROR] 安装路径不能包含字符\"\\\"，请重新选择输入: ~/pick/back\\slash"), std::wstring::npos)
        << win::PathToUtf8(log);

    // The long folder is taken by the bar but refused for the install: the
    // programs would find nothing of theirs below it. Nothing is written.
    ASSERT_TRUE(TypeIntoPathEdit(win::PathFromUtf8(shown)));
    ASSERT_TRUE(ClickControl(L"ReadyBar", L"installer"));
    ASSERT_TRUE(boxes.WaitForAnswered(3));
    EXPECT_EQ(boxes.Shown()[2].text.find(L"安装路径过长"), 0u) << win::PathToUtf8(boxes.Shown()[2].text);
    // The limit is counted as the folder was typed: one typed one longer is
    // refused, one typed as long is installed from.
    {
        const std::wstring said = boxes.Shown()[2].text;
        const size_t at = said.find(L"不超过") + 3;
        const size_t limit = std::stoul(said.substr(at));
        EXPECT_LT(limit, shown.size());
        const std::string longest = "~/" + std::string(limit - 2, 'b');
        EXPECT_TRUE(ProgramPathsFit(win::PathFromShown(win::PathFromUtf8(longest))));
        EXPECT_FALSE(ProgramPathsFit(win::PathFromShown(win::PathFromUtf8(longest + "b"))));
    }
    EXPECT_EQ(FindInstallerWindow(L"Progress"), nullptr);
    EXPECT_FALSE(kelo_test::FileExists(longFolder + "/Tarnel"));
    // One of the longest taken is installed from.
    EXPECT_TRUE(ProgramPathsFit(win::ToWindowsPath(home.Home()) + L"\\" +
                                std::wstring(LongestProgramFolder() - win::ToWindowsPath(home.Home()).size() - 1, L'a')));
    EXPECT_FALSE(ProgramPathsFit(win::ToWindowsPath(home.Home()) + L"\\" +
                                 std::wstring(LongestProgramFolder() - win::ToWindowsPath(home.Home()).size(), L'a')));

    ASSERT_TRUE(ClickControl(L"XMLwnd", L"invitation"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"Tray") != nullptr; }));
    ASSERT_TRUE(ClickControl(L"Tray", L"closebtn"));
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
    runner.join();
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

TEST_F(InstallerRunTest, ALogFolderThatCannotBeMadeIsShownAndTheRunGoesOn) {
    // A file stands where the per-user folder goes, so its log folder cannot be made.
    kelo_test::MakeDirs(home.ConfigHome());
    { std::ofstream(home.ConfigHome() + "/Tarnel") << "x"; }
    Start();
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    const kelo_test::ShownBox shown = boxes.Shown()[0];
    EXPECT_EQ(shown.caption, L"有问题");
    EXPECT_EQ(shown.text.rfind(L"创建路径错误, 错误码", 0), 0u) << win::PathToUtf8(shown.text);
    // The path as a Linux user writes it.
    EXPECT_NE(shown.text.find(L", 路径~/.config/Tarnel/log"), std::wstring::npos) << win::PathToUtf8(shown.text);
    EXPECT_EQ(shown.owner, nullptr);
    // The run went on: its first stage ends as cancelled by the options menu's "关闭".
    ASSERT_TRUE(ClickControl(L"XMLwnd", L"invitation"));
    ASSERT_TRUE(WaitFor([] { return FindInstallerWindow(L"Tray") != nullptr; }));
    ASSERT_TRUE(ClickControl(L"Tray", L"closebtn"));
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
    runner.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
