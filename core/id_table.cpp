/*
 * Keeps the current id and one entry per id behind a single mutex; storing takes the next id and
 * overwrites what an earlier round left there.
 */
#include "core/id_table.h"

// The caller must hold mutex_. The first id is 1, and the eleventh call gives 1 again.
int CIdTable::NextIdLocked(std::shared_ptr<void>* dropped) {
    if (counter_ == 10) {
        counter_ = 1;
        auto it = entries_.find(1);
        if (it != entries_.end()) {
            *dropped = std::move(it->second.object);
            entries_.erase(it);
        }
    } else {
        ++counter_;
    }
    return counter_;
}

int CIdTable::NextId() {
    std::shared_ptr<void> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    return NextIdLocked(&dropped);
}

int CIdTable::StoreEntry(std::shared_ptr<void> object, std::type_index type) {
    std::shared_ptr<void> dropped, replaced;
    std::lock_guard<std::mutex> lock(mutex_);
    int id = NextIdLocked(&dropped);
    Entry& e = entries_[id];
    // Moved out so that the old object's destructor runs after the unlock and may itself use the
    // table.
    replaced = std::move(e.object);
    e.object = std::move(object);
    e.type = type;
    return id;
}

bool CIdTable::FindEntry(int id, std::type_index type, std::shared_ptr<void>* out) const {
    if (id < 1 || id > 10) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.type != type) return false;
    *out = it->second.object;
    return true;
}
