// The default browser's program path, from the command registered for http.
#pragma once

#include <string>

// The program of HKCR\http\shell\open\command: the quoted part when the command
// starts with a quote; for an unquoted command, the program as the system finds
// it (the shortest prefix ending at a blank that names an existing file, or one
// with ".exe" added, which is then the path; else the text up to the first
// blank). Empty when nothing is registered.
std::wstring GetDefaultBrowserPath();
// The same rule for one command text.
std::wstring ProgramOfCommand(const std::wstring& command);
