// CRegistryKey: a registry key opened from a text path such as
// "HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run".
#pragma once

#include <string>

#include "platform/win32/registry.h"

// The predefined key of a root name ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
// "HKEY_USERS", "HKEY_CURRENT_CONFIG"), compared exactly; null otherwise.
win::HKEY ParseRootKeyName(const std::wstring& name);

class CRegistryKey {
public:
    // Opens the whole path for reading when it can; otherwise holds the root and
    // keeps the path below it, opened afresh by every read or write.
    explicit CRegistryKey(const wchar_t* path);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Reads a value (null name: the default value) into buffer; a null buffer
    // (size 0) tests only that the value exists.
    bool ReadValue(win::DWORD bufferSize, const wchar_t* name, void* buffer);
    // Sets "kelo" to the program path in double quotes (REG_SZ with its NUL;
    // a double quote in the path stays part of it when SplitRunCommand reads it);
    // false when it could not be written (its autostart entry included).
    bool WriteRunValue(const wchar_t* programPath, size_t length);
    // Deletes a value; the key is opened for writing for it.
    bool DeleteValue(const wchar_t* name);

private:
    win::HKEY OpenBelow(win::REGSAM access);
    win::HKEY key_ = nullptr;
    bool ownsKey_ = false;
    std::wstring subKey_;
};
