// The message a start of kelo sends to the running box about its command line,
// and the command line made from a process's arguments. Needs no window: the
// front program that hands a second start over uses it too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/messages.h"

// WM_COPYDATA codes that other processes send to the box.
constexpr std::uintptr_t COPYDATA_COMMAND_LINE = 0;     // a second start with an argument: quit
constexpr std::uintptr_t COPYDATA_UNINSTALL_EXIT = 100;  // the uninstaller's window has closed: quit
constexpr std::uintptr_t COPYDATA_UNINSTALL_START = 110; // the uninstaller starts removing: quit
constexpr std::uintptr_t COPYDATA_SHOW = 111;            // a second start without argument: show the box

// The WM_COPYDATA that a start sends about its command line: code 0 with the argument
// (its quoting removed) as UTF-16 without a terminating zero, or, for an empty command
// line or one starting with '-', no text (the code becomes 111 when another instance
// is to show its box).
struct CommandLineMessage {
    bool hasArgument = false;
    std::u16string text;
    win::COPYDATASTRUCT data{};
};
// commandLine is edited in place (its quotes are stripped) and must outlive message.
void BuildCommandLineMessage(wchar_t* commandLine, CommandLineMessage& message);
// The message as the running box is to get it: without an argument it shows its box.
void AddressToRunningBox(CommandLineMessage& message);

// One argument quoted so that the system's split of a command line gives it back
// unchanged (blanks and quotes grouped, backslashes before a quote doubled).
std::wstring QuoteCommandLineArgument(const std::wstring& argument);
// The command line of a process started with these arguments (argv[0] is the
// program): the text after the program's name, each argument quoted. An argument
// that is not valid UTF-8 still counts (a quit request stays one).
std::wstring CommandLineFromArguments(int argc, char** argv);
