/*
 * Keeps texts in a doubly linked chain from oldest_ to newest_, with one cursor that walks it from
 * the newest back. Push takes a matching entry out through Unlink and links the same node in again
 * at the newest end. The chain owns its nodes through raw pointers, so one that leaves it must be
 * deleted or handed to an owner.
 */
#include "core/recent_list.h"

void CRecentList::Push(const std::wstring& text)
{
    std::unique_ptr<Entry> owned = Unlink(text.c_str());
    if (!owned) {
        owned = NewNode();
        owned->text = text;
    }
    Entry* entry = owned.release();
    entry->older = newest_;
    entry->newer = nullptr;
    if (newest_ != nullptr) {
        newest_->newer = entry;
    } else {
        oldest_ = entry;
    }
    newest_ = entry;

    // Unlink has already lowered count_ for a text that only moves: with capacity 3 and 3 held,
    // moving one drops nothing, while a new text pushes out the oldest.
    if (count_ >= capacity_) {
        Entry* dropped = oldest_;
        oldest_ = dropped->newer;
        if (oldest_ != nullptr) {
            oldest_->older = nullptr;
        } else {
            newest_ = nullptr;
        }
        delete dropped;
    } else {
        ++count_;
    }
    cursor_ = nullptr;
}

std::unique_ptr<CRecentList::Entry> CRecentList::Unlink(const wchar_t* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    Entry* entry = oldest_;
    while (entry != nullptr && entry->text != text) {
        entry = entry->newer;
    }
    if (entry == nullptr) {
        return nullptr;
    }
    if (entry->older != nullptr) {
        entry->older->newer = entry->newer;
    } else {
        oldest_ = entry->newer;
    }
    if (entry->newer != nullptr) {
        entry->newer->older = entry->older;
    } else {
        newest_ = entry->older;
    }
    // A walk standing on the entry goes on from its older neighbour.
    if (cursor_ == entry) {
        // For the newest entry this gives null, and Next then starts at the new newest_, which is
        // that same older neighbour.
        cursor_ = entry->newer;
    }
    entry->older = nullptr;
    entry->newer = nullptr;
    --count_;
    return std::unique_ptr<Entry>(entry);
}

void CRecentList::Clear()
{
    Entry* entry = oldest_;
    while (entry != nullptr) {
        Entry* next = entry->newer;
        delete entry;
        entry = next;
    }
    oldest_ = nullptr;
    newest_ = nullptr;
    cursor_ = nullptr;
    count_ = 0;
}

bool CRecentList::HasNext() const
{
    if (cursor_ == nullptr) {
        return newest_ != nullptr;
    }
    return cursor_->older != nullptr;
}

const std::wstring& CRecentList::Next()
{
    // Stepping past the oldest entry returns the empty text and leaves cursor_ null, so one more
    // call would start again at the newest.
    cursor_ = cursor_ == nullptr ? newest_ : cursor_->older;
    static const std::wstring kEmpty;
    return cursor_ != nullptr ? cursor_->text : kEmpty;
}
