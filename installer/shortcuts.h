#pragma once
// The installer's links: desktop entries on the desktop and in the applications
// menu, pointing into the program folder.
#include <string>

// Saves one link; true when it was written. A null target is the running program.
bool CreateShortcut(const wchar_t* target, const wchar_t* linkName, const wchar_t* description,
                    const std::wstring& folder, const std::wstring& icon);
// The four links of an install into installFolder (below it, "Tarnel").
void CreateInstallShortcuts(const std::wstring& installFolder);
