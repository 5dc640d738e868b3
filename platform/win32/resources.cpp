/*
 * Looks resources up in registered tables and hands them out without copying. FindResourceW turns
 * the asked name and type into Ids and compares them with the entries; the handle it returns
 * points at the matching entry, which LoadResource passes through and from which SizeofResource
 * and LockResource read the data's range. One mutex guards the list of tables, but not the use of
 * a handle, so a table must outlive the handles found in it.
 */
#include "platform/win32/resources.h"

#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/error.h"

namespace win {

namespace {

struct Table {
    const ResourceEntry* entries;
    size_t count;
};

std::mutex& TablesMutex() {
    static std::mutex m;
    return m;
}

// Built on first use, so tables that register before main find it ready.
std::vector<Table>& Tables() {
    static std::vector<Table> tables;
    return tables;
}

// A resource identifier: a number, or an upper-cased name.
struct Id {
    bool isNumber = false;
    unsigned number = 0;
    std::wstring name;
};

Id ParseId(LPCWSTR v) {
    Id id;
    if (IS_INTRESOURCE(v)) {
        id.isNumber = true;
        id.number = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(v));
        return id;
    }
    std::wstring s(v);
    // "#10" gives 1, then 1 * 10 + 0 = 10, the same Id as MAKEINTRESOURCEW(10). A lone "#" or a
    // mixed text such as "#1x" is looked up as a name.
    if (s.size() > 1 && s[0] == L'#') {
        unsigned n = 0;
        bool digits = true;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] < L'0' || s[i] > L'9') {
                digits = false;
                break;
            }
            n = n * 10 + static_cast<unsigned>(s[i] - L'0');
        }
        if (digits) {
            id.isNumber = true;
            id.number = n;
            return id;
        }
    }
    for (wchar_t& c : s) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    }
    id.name = s;
    return id;
}

// The comparison is exact and ParseId has upper-cased a to z in the asked name, so an entry whose
// text holds one of these small letters is never found.
bool Matches(const Id& id, const wchar_t* text, unsigned number) {
    if (id.isNumber) return !text && number == id.number;
    return text && id.name == text;
}

}  // namespace

void RegisterResourceTable(const ResourceEntry* entries, size_t count) {
    if (!entries) return;
    std::lock_guard<std::mutex> g(TablesMutex());
    Tables().push_back({entries, count});
}

void UnregisterResourceTable(const ResourceEntry* entries) {
    std::lock_guard<std::mutex> g(TablesMutex());
    auto& t = Tables();
    for (auto it = t.begin(); it != t.end(); ++it) {
        // Only the oldest registration of this pointer goes; a table registered twice can still be
        // searched.
        if (it->entries == entries) {
            t.erase(it);
            return;
        }
    }
}

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
    // MAKEINTRESOURCEW(0) is a null pointer, so number 0 is refused here, while "#0" goes on to
    // the search.
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Id n = ParseId(name), t = ParseId(type);
    bool typeSeen = false;
    std::lock_guard<std::mutex> g(TablesMutex());
    auto& tables = Tables();
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        for (size_t i = 0; i < it->count; ++i) {
            const ResourceEntry& e = it->entries[i];
            if (!e.data) continue;
            if (!Matches(t, e.type, e.typeId)) continue;
            typeSeen = true;
            if (Matches(n, e.name, e.nameId)) return const_cast<ResourceEntry*>(&e);
        }
    }
    // typeSeen spans all tables: one entry of the type that has data, in whichever table, makes
    // the error say that the name is missing.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The data live in the program image: loading is handing out the entry.
    return resource;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto* e = static_cast<const ResourceEntry*>(resource);
    return static_cast<DWORD>(e->end - e->data);
}

LPVOID LockResource(HGLOBAL data) {
    if (!data) return nullptr;
    auto* e = static_cast<const ResourceEntry*>(data);
    return const_cast<unsigned char*>(e->data);
}

// Nothing was allocated, and FALSE is what this call returns for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

}  // namespace win
