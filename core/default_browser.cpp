#include "core/default_browser.h"

#include <vector>

#include "core/registry_key.h"
#include "core/string_utils.h"
#include "platform/win32/files.h"
#include "platform/win32/shell.h"

namespace {

const wchar_t kAddressField[] = L"%1";

bool IsFile(const std::wstring& windowsPath) {
    win::DWORD attrs = win::GetFileAttributesW(windowsPath.c_str());
    return attrs != win::INVALID_FILE_ATTRIBUTES && !(attrs & win::FILE_ATTRIBUTE_DIRECTORY);
}

// The program of a command and where its arguments start.
std::wstring SplitProgram(const std::wstring& command, std::size_t& rest) {
    std::wstring text = command;
    rest = text.size();
    if (text.empty()) return text;
    if (text[0] == L'"') {
        const std::size_t close = text.find(L'"', 1);
        rest = close == std::wstring::npos ? text.size() : close + 1;
        StripQuotes(text);
        return text;
    }
    // Unquoted: the arguments must not stay in the program path.
    for (size_t pos = text.find(L' '); pos != std::wstring::npos; pos = text.find(L' ', pos + 1)) {
        std::wstring prefix = text.substr(0, pos);
        rest = pos;
        if (IsFile(prefix)) return prefix;
        // The system also finds "name.exe" for "name": the path is the file it runs.
        if (IsFile(prefix + L".exe")) return prefix + L".exe";
    }
    rest = text.size();
    if (IsFile(text)) return text;
    if (IsFile(text + L".exe")) return text + L".exe";
    size_t blank = text.find(L' ');
    rest = blank == std::wstring::npos ? text.size() : blank;
    return blank == std::wstring::npos ? text : text.substr(0, blank);
}

// The arguments of a command after its program, split as the system splits them.
std::vector<std::wstring> ArgumentsAfter(const std::wstring& command, std::size_t rest) {
    std::vector<std::wstring> args = win::SplitCommandLine(L"x " + command.substr(rest));
    args.erase(args.begin());
    return args;
}

}  // namespace

std::wstring ProgramOfCommand(const std::wstring& command) {
    std::size_t rest = 0;
    return SplitProgram(command, rest);
}

std::wstring BrowserOfCommand(const std::wstring& command) {
    std::size_t rest = 0;
    const std::wstring program = SplitProgram(command, rest);
    if (program.empty()) return program;
    const std::vector<std::wstring> args = ArgumentsAfter(command, rest);
    // A browser that takes the address alone is kept as its program, as the
    // browser chooser keeps one.
    if (args.empty() || (args.size() == 1 && args[0] == kAddressField)) return program;
    std::wstring browser = win::QuoteShellArgument(program);
    for (const std::wstring& arg : args) browser += L" " + win::QuoteShellArgument(arg);
    return browser;
}

std::wstring GetDefaultBrowserPath() {
    wchar_t buffer[260] = {};
    CRegistryKey key(L"HKEY_CLASSES_ROOT\\http\\shell\\open\\command");
    if (!key.ReadValue(sizeof buffer - sizeof(wchar_t), nullptr, buffer)) buffer[0] = 0;
    return BrowserOfCommand(buffer);
}

BrowserStart StartOfBrowser(const std::wstring& browser, const std::wstring& address) {
    BrowserStart start;
    if (browser.empty() || browser[0] != L'"') {
        start.program = browser;
        start.parameters = win::QuoteShellArgument(address);
        return start;
    }
    std::size_t rest = 0;
    start.program = SplitProgram(browser, rest);
    bool placed = false;
    for (std::wstring arg : ArgumentsAfter(browser, rest)) {
        // The address replaces the field, never joins the command text: it stays one argument.
        for (std::size_t at = arg.find(kAddressField); at != std::wstring::npos;
             at = arg.find(kAddressField, at + address.size())) {
            arg.replace(at, 2, address);
            placed = true;
        }
        if (!start.parameters.empty()) start.parameters += L" ";
        start.parameters += win::QuoteShellArgument(arg);
    }
    if (!placed) start.parameters += (start.parameters.empty() ? L"" : L" ") + win::QuoteShellArgument(address);
    return start;
}
