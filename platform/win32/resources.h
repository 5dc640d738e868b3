// The program's embedded resources. Tables are made at build time by the CMake
// function kelo_embed_resources (cmake/resources.cmake) and register themselves
// before main runs; tests may register tables of their own.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

namespace win {

// Well-known numeric resource types.
inline LPWSTR const RT_ICON = MAKEINTRESOURCEW(3);
inline LPWSTR const RT_STRING = MAKEINTRESOURCEW(6);
inline LPWSTR const RT_RCDATA = MAKEINTRESOURCEW(10);
inline LPWSTR const RT_GROUP_ICON = MAKEINTRESOURCEW(14);

// One resource: its type and name are each a text (upper case, found without
// regard to case) or, when the text is null, a number.
struct ResourceEntry {
    const wchar_t* type;
    unsigned typeId;
    const wchar_t* name;
    unsigned nameId;
    const unsigned char* data;
    const unsigned char* end;
};

// Adds a table (kept, not copied: it must live until the process ends). A later
// table's entry wins over an earlier one of the same type and name.
void RegisterResourceTable(const ResourceEntry* entries, size_t count);
// Removes a table registered before (tests).
void UnregisterResourceTable(const ResourceEntry* entries);

struct ResourceTableRegistration {
    ResourceTableRegistration(const ResourceEntry* entries, size_t count) { RegisterResourceTable(entries, count); }
};

// name and type: MAKEINTRESOURCEW(number), "#number" or a name. The module is
// ignored (every table belongs to the program). Null with
// ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND when missing.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
BOOL FreeResource(HGLOBAL data);

}  // namespace win
