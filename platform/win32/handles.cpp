/*
 * Maps integer handle values to shared kernel objects in one process-wide table under one mutex.
 * Each handle holds one reference: adding stores it, looking up copies it out and closing drops
 * it, so an object found before a close stays usable by whoever holds it. Duplicating is a look-up
 * followed by an add, which gives the same object a second value.
 */
#include "platform/win32/handles.h"

#include <map>
#include <mutex>

#include "platform/win32/error.h"

namespace win {

KernelObject::~KernelObject() = default;

namespace {

struct HandleTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Grows by 4 with each handle, so the first values are 0x40, 0x44 and 0x48.
    std::uintptr_t next = 0x40;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // outlives every static user
    return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    if (!object) return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleObject(HANDLE handle) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> released;  // destroyed outside the table's lock
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moved out before the erase, since a destructor run under the mutex would deadlock if it
        // closed a handle itself.
        released = std::move(it->second);
        t.objects.erase(it);
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD) {
    std::shared_ptr<KernelObject> object = HandleObject(source);
    if (!object || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = AddHandle(std::move(object));
    return TRUE;
}

}  // namespace win
