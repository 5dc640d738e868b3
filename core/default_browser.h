// The default browser, from the command registered for http, and how a browser
// is started with an address.
#pragma once

#include <string>

// The default browser as kelo keeps it: the program of HKCR\http\shell\open\command
// when the command hands it nothing but the address ("%1"), otherwise the whole
// command with its program quoted ("program" arguments, "%1" where the address
// goes). The program is the quoted part when the command starts with a quote;
// for an unquoted command, the program as the system finds it (the shortest
// prefix ending at a blank that names an existing file, or one with ".exe"
// added, which is then the path; else the text up to the first blank). Empty
// when nothing is registered.
std::wstring GetDefaultBrowserPath();
// The default browser of one command text, by the same rule.
std::wstring BrowserOfCommand(const std::wstring& command);
// The program of one command text (or of a browser as kelo keeps it).
std::wstring ProgramOfCommand(const std::wstring& command);

// What the shell is given to open an address with a browser: the program, and
// the parameters, in which the address is always exactly one argument (every
// "%1" of the command's arguments stands for it; after them when none does).
struct BrowserStart {
    std::wstring program;
    std::wstring parameters;
};
BrowserStart StartOfBrowser(const std::wstring& browser, const std::wstring& address);
