// The autostart value of kelo: HKCU\...\Run "kelo" = the quoted program path.
#pragma once

#include <string>

// Writes the value with the running program's path (kelo's when the box program
// beside it runs); false when it (or the
// autostart entry that makes it start at login) could not be written.
bool SetAutoStart();
// The same with a program's path (the installer's, for the installed kelo).
bool SetAutoStartPath(const std::wstring& programPath);
// Deletes "zest" and "柯洛" of earlier versions when present.
void RemoveEarlierAutoStartValues();
// Deletes "kelo", and "zest" and "柯洛" of earlier versions when present.
void RemoveAutoStart();
