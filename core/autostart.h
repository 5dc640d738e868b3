// The autostart value of kelo: HKCU\...\Run "kelo" = the quoted program path.
#pragma once

#include <string>

// Writes the value with the running program's path.
void SetAutoStart();
// Writes the value with a program's path (the installer's, for the installed kelo).
void SetAutoStartPath(const std::wstring& programPath);
// Deletes "zest" and "柯洛" of earlier versions when present.
void RemoveEarlierAutoStartValues();
// Deletes "kelo", and "zest" and "柯洛" of earlier versions when present.
void RemoveAutoStart();
