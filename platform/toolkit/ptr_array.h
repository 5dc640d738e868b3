#pragma once
// CStdPtrArray: the toolkit's growable array of untyped pointer slots. Request
// arguments travel in it, sometimes with integers stored in the slots, so it is
// header-only and usable without linking the rest of the toolkit.
#include <cstddef>
#include <vector>

namespace dui {

class CStdPtrArray {
public:
    explicit CStdPtrArray(int preallocSize = 0) { if (preallocSize > 0) items_.reserve(static_cast<size_t>(preallocSize)); }

    void Empty() { items_.clear(); }
    void Resize(int size) { items_.resize(size < 0 ? 0 : static_cast<size_t>(size), nullptr); }
    bool IsEmpty() const { return items_.empty(); }
    int Find(void* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item) return static_cast<int>(i);
        return -1;
    }
    bool Add(void* item) { items_.push_back(item); return true; }
    bool SetAt(int index, void* item) {
        if (!valid(index)) return false;
        items_[static_cast<size_t>(index)] = item;
        return true;
    }
    bool InsertAt(int index, void* item) {
        if (index == GetSize()) return Add(item);
        if (!valid(index)) return false;
        items_.insert(items_.begin() + index, item);
        return true;
    }
    bool Remove(int index) {
        if (!valid(index)) return false;
        items_.erase(items_.begin() + index);
        return true;
    }
    int GetSize() const { return static_cast<int>(items_.size()); }
    void* GetAt(int index) const { return valid(index) ? items_[static_cast<size_t>(index)] : nullptr; }
    void* operator[](int index) const { return GetAt(index); }
    void** GetData() { return items_.data(); }

private:
    bool valid(int index) const { return index >= 0 && index < GetSize(); }
    std::vector<void*> items_;
};

}  // namespace dui
