// uninstall: removes kelo. WinMain's command line is not read.
#include "platform/win32/module.h"
#include "uninstaller/uninstaller_main.h"

int WinMain(win::HINSTANCE instance, win::HINSTANCE, char*, int) { return uninstall::UninstallerMain(instance); }

int main() { return WinMain(win::GetModuleHandleW(nullptr), nullptr, nullptr, 0); }
