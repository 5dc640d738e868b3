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
// The same for the values whose program lies directly in programFolder: a value
// that starts another installation's kelo stays.
// A value goes only once its program is gone (IsProgramGone): what stayed of an
// installation still starts with the session.
void RemoveAutoStartOf(const std::wstring& programFolder);
// Whether no program is at path any more (nothing there at all).
bool IsProgramGone(const std::wstring& program);
// Whether program (a program's path, as a link names it or a Run value's command
// gives it) names a file directly in folder (the same folder however it is spelt), or a
// program that is not there at all: such a value or link starts nothing.
bool IsProgramIn(const std::wstring& program, const std::wstring& folder);
