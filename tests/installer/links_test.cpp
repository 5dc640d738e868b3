// The finish stage's links and autostart value, in a home of their own: link
// targets in the program folder (also when the folder's path holds "kelo"), and
// the Run values with the autostart option on and off.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/registry_key.h"
#include "installer/progress_wnd.h"
#include "installer/shortcuts.h"
#include "platform/toolkit/button.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_links.h"
#include "tests/installer/installer_driver.h"
#include "tests/support/test_home.h"

namespace {

// Runs the two jobs of the finish stage and reads their results back from a home of each test's
// own: the shortcut files, and the autostart values below this registry key. Helpers prepare old
// values and return "(none)" for a link or value that cannot be read, so a missing one shows up as
// a plain mismatch. The click on the open button is given straight to the window object, with the
// program start recorded instead of carried out.
const wchar_t kRun[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string LinkTarget(const std::string& linkFile) {
    win::ShellLink link;
    if (link.Load(win::PathFromUtf8(linkFile).c_str()) != win::S_OK) return "(none)";
    return win::ToLinuxPath(link.Target());
}

// Returns nothing because the fatal assertion inside needs a void function.
void SetRunValue(const wchar_t* name, const std::wstring& value) {
    CRegistryKey(kRun).WriteRunValue(L"x", 1);  // makes the key
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyExW(win::HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                 win::KEY_WRITE, &key),
              0);
    // The size is in bytes and includes the terminating null, hence the + 1.
    win::RegSetValueExW(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                        static_cast<win::DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // Each round must start without a "kelo" value, whatever the line that makes the key or the
    // round before has left.
    win::RegDeleteValueW(key, L"kelo");
    win::RegCloseKey(key);
}

std::wstring RunValue(const wchar_t* name) {
    // Zeroed at the start; the size passed on is in bytes, not characters.
    wchar_t value[512] = {};
    if (!CRegistryKey(kRun).ReadValue(sizeof value, name, value)) return L"(none)";
    return value;
}

class LinksTest : public testing::Test {
protected:
    kelo_test::TestHome home;
};

// The folder name "kelo tools" holds the program's own name, so a link target worked out by
// searching for "kelo" in the whole path would come out wrong.
TEST_F(LinksTest, LinksPointIntoTheProgramFolderEvenWhenItsPathHoldsKelo) {
    kelo_test::MakeDirs(home.DriveC() + "/kelo tools");
    CreateInstallShortcuts(L"C:\\kelo tools");
    const std::string program = home.DriveC() + "/kelo tools/Tarnel";
    const std::string apps = home.DataHome() + "/applications";
    EXPECT_EQ(LinkTarget(home.Home() + "/Desktop/柯洛.desktop"), program + "/kelo");
    EXPECT_EQ(LinkTarget(apps + "/柯洛.desktop"), program + "/kelo");
    EXPECT_EQ(LinkTarget(apps + "/柯洛/卸载柯洛.desktop"), program + "/uninstall");
    // A launcher lists every entry below the menu, those in its folders too: one starts kelo.
    int starting = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(apps))
        if (e.is_regular_file() && LinkTarget(e.path().string()) == program + "/kelo") ++starting;
    // The entry in the menu's subfolder leads to the uninstaller and is not counted, so exactly
    // one entry starts the program.
    EXPECT_EQ(starting, 1);
    win::ShellLink desktop;
    ASSERT_EQ(desktop.Load(win::PathFromUtf8(home.Home() + "/Desktop/柯洛.desktop").c_str()), win::S_OK);
    EXPECT_EQ(desktop.Description(), L"柯洛");
    const std::string entry = kelo_test::ReadFileBytes(home.Home() + "/Desktop/柯洛.desktop");
    EXPECT_NE(entry.find("Icon=" + program + "/kelo.png"), std::string::npos) << entry;
}

TEST_F(LinksTest, TheOpenClickWritesTheAutostartValueOnlyWhenTheOptionIsOn) {
    std::vector<win::ShellExecuteCall> calls;
    win::SetShellExecuteRecorder([&](const win::ShellExecuteCall& c) {
        calls.push_back(c);
        return true;
    });
    for (bool autostart : {false, true}) {
        SCOPED_TRACE(autostart);
        // Two values under other names, as if left from before: they must go when autostart is on
        // and stay untouched when it is off.
        SetRunValue(L"zest", L"\"C:\\old\\zest.exe\"");
        SetRunValue(L"柯洛", L"\"C:\\old\\kelo.exe\"");
        calls.clear();
        InstallContext context;
        CInstallerFlashWnd flash;
        flash.autostart = autostart;
        CInstallerFinishedWnd holder;
        holder.SetContext(&context);
        holder.SetInstallPath(L"C:\\apps");
        holder.SetFlashPanel(&flash);
        dui::CButtonUI open;
        open.SetName(L"open");
        dui::TNotifyUI click;
        click.sType = L"click";
        // The window tells its buttons apart by the sender, so a bare button with the right name
        // is enough.
        click.pSender = &open;
        holder.Notify(click);
        installer_test::Pump();

        if (autostart) {
            EXPECT_EQ(RunValue(L"kelo"), L"\"C:\\apps\\Tarnel\\kelo\"");
            EXPECT_EQ(RunValue(L"zest"), L"(none)");
            EXPECT_EQ(RunValue(L"柯洛"), L"(none)");
        } else {
            EXPECT_EQ(RunValue(L"kelo"), L"(none)");
            EXPECT_EQ(RunValue(L"zest"), L"\"C:\\old\\zest.exe\"");
            EXPECT_EQ(RunValue(L"柯洛"), L"\"C:\\old\\kelo.exe\"");
        }
        // The program is started once in both rounds; the option decides only about the registry.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].file, L"C:\\apps\\Tarnel\\kelo");
        EXPECT_TRUE(context.quitting);
        EXPECT_FALSE(context.cancelled);
    }
    win::SetShellExecuteRecorder(nullptr);
}

}  // namespace
