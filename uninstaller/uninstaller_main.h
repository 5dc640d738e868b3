#pragma once
// The whole life of the uninstaller: the choice window, the removal behind the
// progress window, and at the end the hand-over to kelo. Split in two around the message loop, so that a test can drive
// the loop itself.
#include <memory>

#include "platform/win32/types.h"
#include "uninstaller/choice_wnd.h"

namespace uninstall {

struct UninstallerRun {
    win::HANDLE mutex = nullptr;
    bool keloRan = false;
    std::unique_ptr<CUnInstallerChoiceWnd> choice;
    bool removed = false;  // the started removal took the whole installation
};

// Takes kelo's instance lock (to learn whether kelo runs) and shows the choice window.
void BeginUninstaller(win::HINSTANCE instance, UninstallerRun& run);
// After the loop: when the removal was started, waits for it and tells a running
// kelo once more to quit. 1 when a started removal found no installation or left
// some of it, otherwise 0.
int FinishUninstaller(UninstallerRun& run);

int UninstallerMain(win::HINSTANCE instance);

}  // namespace uninstall
