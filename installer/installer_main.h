#pragma once
// The installer's whole run: folders and log, the first stage's windows, the
// message loop, the wait for the unpacking, and the help page at the end.
#include "platform/win32/windows.h"

// The help page's wait after the loop, in milliseconds.
constexpr win::DWORD kHelpPageDelayMs = 5000;

struct InstallContext;
class CInstallerReadyBar;

int RunInstaller(win::HINSTANCE instance);
// The ready bar above the choice panel, placed as a group from the work area and
// shown; the context's group receives them.
CInstallerReadyBar* ShowFirstStage(InstallContext& context);
// After the loop: the help page, 5 s later, when the option was on and the run
// was not cancelled. true when it was opened.
bool OpenHelpPageIfAsked(const InstallContext& context);
