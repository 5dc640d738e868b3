// uninstall: removes kelo. WinMain's command line is not read.
#include "platform/win32/backend/backend.h"
#include "platform/win32/module.h"
#include "uninstaller/uninstaller_main.h"

int WinMain(win::HINSTANCE instance, win::HINSTANCE, char*, int) {
    win::backend::SetInputLocale();
    // On a desktop the uninstaller's windows show there, as kelo's do; else they stay
    // on the headless desktop.
    win::backend::OpenDisplay();
    const int exitCode = uninstall::UninstallerMain(instance);
    win::backend::CloseDisplay();
    return exitCode;
}

int main() { return WinMain(win::GetModuleHandleW(nullptr), nullptr, nullptr, 0); }
