// The real installer in a process of its own, clicked through with its defaults:
// "开始安装" on the ready bar, then the finish button. The installation goes into
// the home the environment names. Starting kelo and opening pages are left to the
// caller (recorded, not run). Exits 0 when the installer ended well.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "installer/installer_main.h"
#include "installer/progress.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/shell.h"
#include "tests/installer/installer_driver.h"

using installer_test::FindInstallerWindow;
using installer_test::WaitFor;

namespace {

// One press of a button while its window shows it, none once the window went.
// The presses below are repeated until what they start shows; each waits for
// nothing, so that the bound of the repeating wait is all the installer's, which
// a press that waited for a closed window to come back would use up alone.
void PressIfShown(const wchar_t* className, const wchar_t* name) {
    win::POINT pt{};
    if (!installer_test::ControlPoint(FindInstallerWindow(className), name, &pt)) return;
    win::headless::MouseMove(pt.x, pt.y);
    win::headless::Click(pt.x, pt.y);
}

}  // namespace

int main() {
    win::SetShellExecuteRecorder([](const win::ShellExecuteCall&) { return true; });
    // The shortest timetable.
    int n = 0;
    SetProgressRandom([n]() mutable { return n++ == 0 ? 32767 : 0; });
    std::atomic<bool> ended{false};
    int result = -1;
    std::thread runner([&] {
        result = RunInstaller(nullptr);
        ended = true;
    });
    const char* failed = nullptr;
    if (!WaitFor([] { return FindInstallerWindow(L"ReadyBar") && FindInstallerWindow(L"XMLwnd"); }))
        failed = "no ready bar";
    // A click that comes before the bar takes clicks is lost: press again until the progress shows.
    else if (!WaitFor([] {
                 if (FindInstallerWindow(L"Progress") || FindInstallerWindow(L"Finish")) return true;
                 PressIfShown(L"ReadyBar", L"installer");
                 return false;
             }))
        failed = "the start button starts nothing";
    else if (!WaitFor([] { return FindInstallerWindow(L"Finish") != nullptr; }))
        failed = "no finish bar";
    // The same for the finish button: pressed again when the bar is still there a while later.
    else if (!WaitFor([&] {
                 for (int tick = 0; tick < 100 && !ended; ++tick) {
                     if (tick == 0) PressIfShown(L"Finish", L"open");
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 }
                 return ended.load();
             }))
        failed = "no end after the finish button";
    const bool clicked = failed == nullptr;
    if (failed) std::fprintf(stderr, "install_by_clicks: %s\n", failed);
    if (!ended) {
        std::fprintf(stderr, "install_by_clicks: the installer did not end\n");
        std::_Exit(3);
    }
    runner.join();
    if (!clicked || result != 0) {
        std::fprintf(stderr, "install_by_clicks: clicked %d, result %d\n", clicked ? 1 : 0, result);
        return 1;
    }
    return 0;
}
