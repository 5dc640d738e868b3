/*
 * Turns a process's arguments into one command line, and a command line into the WM_COPYDATA
 * message for the running box. BuildCommandLineMessage comes first; AddressToRunningBox then
 * changes the code if no argument was found. The message's data points into its own text, so that
 * text must stay unchanged until the message is sent.
 */
#include "core/command_line_message.h"

#include <algorithm>

#include "core/string_utils.h"
#include "platform/win32/text.h"

void BuildCommandLineMessage(wchar_t* commandLine, CommandLineMessage& message) {
    message = CommandLineMessage();
    message.data.dwData = COPYDATA_COMMAND_LINE;
    if (commandLine == nullptr || commandLine[0] == L'\0' || commandLine[0] == L'-') return;
    std::wstring text = commandLine;
    StripQuotes(text);
    // The caller's buffer is edited in place, as the argument is used from it.
    std::copy(text.begin(), text.end(), commandLine);
    commandLine[text.size()] = L'\0';
    message.text = win::WideToUtf16(text);
    message.hasArgument = true;
    // Counted in bytes: four UTF-16 units give 8.
    message.data.cbData = static_cast<win::DWORD>(message.text.size() * sizeof(char16_t));
    message.data.lpData = message.text.empty() ? nullptr : const_cast<char16_t*>(message.text.data());
}

void AddressToRunningBox(CommandLineMessage& message) {
    if (!message.hasArgument) message.data.dwData = COPYDATA_SHOW;
}

std::wstring QuoteCommandLineArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two stand for the backslash, the third
        // escapes the quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring CommandLineFromArguments(int argc, char** argv) {
    std::wstring commandLine;
    for (int i = 1; i < argc; ++i) {
        if (!commandLine.empty()) commandLine.push_back(L' ');
        commandLine += QuoteCommandLineArgument(win::Utf8ToWideLenient(argv[i]));
    }
    return commandLine;
}
