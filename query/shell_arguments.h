#pragma once
// The shell splits its parameter text into arguments by the command-line rules
// of the system (blanks separate, double quotes group, backslashes escape a
// quote). A text that must arrive as exactly one argument is quoted for them.

#include <string>

std::wstring QuoteShellArgument(const std::wstring& text);
