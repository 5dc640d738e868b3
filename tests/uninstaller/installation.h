// An installation laid out in a test home the way the installer lays it out: the
// program folder Tarnel below the program-files folder (kelo, the box program
// kelo-box of this build, uninstall, default.zq, the program database), the
// per-user folder, the desktop and menu links and the autostart entry; with
// neighbours that are not the installation's.
// And a driver that runs the uninstaller's windows on the test thread by clicks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_home.h"
#include "uninstaller/uninstaller_main.h"

namespace uninstaller_test {

struct Installation {
    std::string programFolder;   // Linux path of ...\Tarnel
    std::wstring uninstallPath;  // Windows form of the uninstaller in it
    std::string userFolder;      // %APPDATA%\Tarnel
    std::vector<std::string> links;      // the desktop entries the links are kept in
    std::vector<std::string> neighbours; // files that must survive
};

// keloBinary / uninstallBinary: files copied in as the programs (any file will do
// where nothing runs them); server goes into the installation's SERVER_ADDRESS.
Installation LayOutInstallation(const kelo_test::TestHome& home, const std::string& keloBinary,
                                const std::string& uninstallBinary, const std::wstring& server);

bool Exists(const std::string& path);
// The autostart entries (files) kelo's Run values stand for.
std::vector<std::string> AutostartEntries(const kelo_test::TestHome& home);

// Pumps the test thread's messages until WM_QUIT (true; also when an earlier pump
// took it out) or done(), bounded at 30 s.
bool PumpUntilQuit(const std::function<bool()>& done = nullptr);
// Pumps until done() (true) or WM_QUIT, which PumpUntilQuit then reports.
bool PumpUntil(const std::function<bool()>& done);
// Forgets a quit seen before.
void ForgetQuit();

// The centre of a named control of a window, in screen coordinates.
bool ControlCentre(dui::WindowImplBase* wnd, const wchar_t* name, int& x, int& y);
void ClickControl(dui::WindowImplBase* wnd, const wchar_t* name);

// The choice window's run: types reason, sets the check box, presses "卸 载",
// waits for the end button, captures pictures into pictureFolder (when not empty)
// and presses it. Returns whether the loop ended.
bool DriveRemoval(uninstall::UninstallerRun& run, const std::wstring& reason, bool deleteUserData,
                  const std::string& pictureFolder = std::string());

}  // namespace uninstaller_test
