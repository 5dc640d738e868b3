// installer: unpacks kelo and its per-user files from its own resources, makes the
// links and the autostart entry, and starts kelo.
#include "installer/installer_main.h"
#include "platform/win32/module.h"

int wWinMain(win::HINSTANCE instance, win::HINSTANCE, wchar_t*, int) { return RunInstaller(instance); }

int main() { return wWinMain(win::GetModuleHandleW(nullptr), nullptr, nullptr, win::SW_SHOWNORMAL); }
