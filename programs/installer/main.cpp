// installer: unpacks kelo and its per-user files from its own resources, makes the
// links and the autostart entry, and starts kelo.
#include <clocale>

#include "installer/installer_main.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/module.h"

int wWinMain(win::HINSTANCE instance, win::HINSTANCE, wchar_t*, int) {
    // The user's locale, set before any thread reads it; the character type one as
    // the input method needs it.
    std::setlocale(LC_ALL, "");
    win::backend::SetInputLocale();
    // On a desktop the installer's windows show there, as kelo's do; else they stay on
    // the headless desktop.
    win::backend::OpenDisplay();
    const int exitCode = RunInstaller(instance);
    win::backend::CloseDisplay();
    return exitCode;
}

int main() { return wWinMain(win::GetModuleHandleW(nullptr), nullptr, nullptr, win::SW_SHOWNORMAL); }
