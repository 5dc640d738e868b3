#include "core/default_browser.h"

#include "core/registry_key.h"
#include "core/string_utils.h"
#include "platform/win32/files.h"

namespace {

bool IsFile(const std::wstring& windowsPath) {
    win::DWORD attrs = win::GetFileAttributesW(windowsPath.c_str());
    return attrs != win::INVALID_FILE_ATTRIBUTES && !(attrs & win::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring ProgramOfCommand(const std::wstring& command) {
    std::wstring text = command;
    if (text.empty()) return text;
    if (text[0] == L'"') {
        StripQuotes(text);
        return text;
    }
    // Unquoted: the arguments must not stay in the program path.
    for (size_t pos = text.find(L' '); pos != std::wstring::npos; pos = text.find(L' ', pos + 1)) {
        std::wstring prefix = text.substr(0, pos);
        if (IsFile(prefix)) return prefix;
        // The system also finds "name.exe" for "name": the path is the file it runs.
        if (IsFile(prefix + L".exe")) return prefix + L".exe";
    }
    if (IsFile(text)) return text;
    if (IsFile(text + L".exe")) return text + L".exe";
    size_t blank = text.find(L' ');
    return blank == std::wstring::npos ? text : text.substr(0, blank);
}

std::wstring GetDefaultBrowserPath() {
    wchar_t buffer[260] = {};
    CRegistryKey key(L"HKEY_CLASSES_ROOT\\http\\shell\\open\\command");
    if (!key.ReadValue(sizeof buffer - sizeof(wchar_t), nullptr, buffer)) buffer[0] = 0;
    return ProgramOfCommand(buffer);
}
