// The ten-slot table through which workers hand data to windows: the data is
// stored under an id from 1 to 10 (ids run 1, 2, ..., 10, 1, ...), the id travels
// in a message parameter, the window finds the data by it.
//
// Entries are typed and shared: Find answers null for an id whose object is of
// another type (an id reused by a later store of something else), and a reader
// keeps the object alive while it uses it even when the slot is reused meanwhile.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

class CIdTable {
public:
    CIdTable() = default;
    CIdTable(const CIdTable&) = delete;
    CIdTable& operator=(const CIdTable&) = delete;

    // The next id; when the counter wraps from 10 to 1 the object under 1 is dropped.
    int NextId();

    // 0 for null (nothing stored, the counter does not move); otherwise the id the
    // object is now stored under. The table owns the object.
    template <class T>
    int Store(std::unique_ptr<T> object) {
        if (!object) return 0;
        std::shared_ptr<void> shared(std::move(object));
        return StoreEntry(std::move(shared), std::type_index(typeid(T)));
    }
    template <class T>
    int Store(T* object) {
        return Store(std::unique_ptr<T>(object));
    }

    // The object under id when it is a T; null for 0, -1, ids outside 1..10,
    // empty slots and objects of another type.
    template <class T>
    std::shared_ptr<T> Find(int id) const {
        std::shared_ptr<void> object;
        if (!FindEntry(id, std::type_index(typeid(T)), &object)) return nullptr;
        return std::static_pointer_cast<T>(object);
    }

private:
    struct Entry {
        std::shared_ptr<void> object;
        std::type_index type{typeid(void)};
    };
    int NextIdLocked(std::shared_ptr<void>* dropped);
    int StoreEntry(std::shared_ptr<void> object, std::type_index type);
    bool FindEntry(int id, std::type_index type, std::shared_ptr<void>* out) const;

    mutable std::mutex mutex_;
    std::map<int, Entry> entries_;
    int counter_ = 0;
};
