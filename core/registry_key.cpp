#include "core/registry_key.h"

#include "core/command_line_message.h"

using namespace win;

namespace {

// Always in double quotes, as the value has always been written; a double quote
// in the path stays part of it when the command is read (SplitRunCommand).
std::wstring QuotedRunProgram(const std::wstring& program) {
    std::wstring quoted = QuoteCommandLineArgument(program);
    if (!quoted.empty() && quoted.front() == L'"') return quoted;
    // Nothing in it needs quoting: only backslashes before the closing quote do.
    const size_t last = program.find_last_not_of(L'\\');
    const size_t trailing = last == std::wstring::npos ? program.size() : program.size() - last - 1;
    return L"\"" + program + std::wstring(trailing, L'\\') + L"\"";
}

}  // namespace

HKEY ParseRootKeyName(const std::wstring& name) {
    if (name == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (name == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == L"HKEY_USERS") return HKEY_USERS;
    if (name == L"HKEY_CURRENT_CONFIG") return HKEY_CURRENT_CONFIG;
    return nullptr;
}

CRegistryKey::CRegistryKey(const wchar_t* path) {
    std::wstring p = path ? path : L"";
    size_t slash = p.find(L'\\');
    std::wstring rootName = p.substr(0, slash);
    std::wstring sub = slash == std::wstring::npos ? L"" : p.substr(slash + 1);
    HKEY root = rootName == L"HKEY_CLASSES_ROOT" ? HKEY_CLASSES_ROOT : ParseRootKeyName(rootName);
    if (!root) return;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        key_ = opened;
        ownsKey_ = true;
        return;
    }
    key_ = root;
    subKey_ = sub;
}

CRegistryKey::~CRegistryKey() {
    if (key_ && ownsKey_) RegCloseKey(key_);
}

HKEY CRegistryKey::OpenBelow(REGSAM access) {
    if (!key_) return nullptr;
    HKEY k = nullptr;
    // The held key is only open for reading: writes open the path afresh with the
    // rights they need, from the root when the whole path is held.
    if (RegOpenKeyExW(key_, subKey_.c_str(), 0, access, &k) != ERROR_SUCCESS) return nullptr;
    return k;
}

bool CRegistryKey::ReadValue(DWORD bufferSize, const wchar_t* name, void* buffer) {
    HKEY k = OpenBelow(KEY_READ);
    if (!k) return false;
    DWORD size = bufferSize;
    LSTATUS rc = RegQueryValueExW(k, name, nullptr, nullptr, static_cast<BYTE*>(buffer), buffer ? &size : nullptr);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

bool CRegistryKey::WriteRunValue(const wchar_t* programPath, size_t length) {
    HKEY k = OpenBelow(KEY_WRITE);
    if (!k) return false;
    const std::wstring quoted = QuotedRunProgram(std::wstring(programPath ? programPath : L"", programPath ? length : 0));
    const LSTATUS rc = RegSetValueExW(k, L"kelo", 0, REG_SZ, reinterpret_cast<const BYTE*>(quoted.c_str()),
                                      static_cast<DWORD>((quoted.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

bool CRegistryKey::DeleteValue(const wchar_t* name) {
    HKEY k = OpenBelow(KEY_WRITE);
    if (!k) return false;
    bool ok = RegDeleteValueW(k, name) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}
