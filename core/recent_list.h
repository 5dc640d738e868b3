// A bounded most-recently-used list of texts with its own read cursor.
#pragma once

#include <memory>
#include <string>

class CRecentList {
public:
    struct Entry {
        std::wstring text;
        Entry* older = nullptr;
        Entry* newer = nullptr;
    };

    explicit CRecentList(int capacity) : capacity_(capacity) {}
    ~CRecentList() { Clear(); }
    CRecentList(const CRecentList&) = delete;
    CRecentList& operator=(const CRecentList&) = delete;

    // Adds text at the newest end, or moves it there when it is already held;
    // a full list drops its oldest text. Resets the walk.
    void Push(const std::wstring& text);
    // Takes the first entry (from the oldest) holding exactly text out of the
    // chain; the caller owns it. Null text or no match gives null.
    std::unique_ptr<Entry> Unlink(const wchar_t* text);
    static std::unique_ptr<Entry> NewNode() { return std::make_unique<Entry>(); }
    void Clear();

    // Walk from the newest to the oldest text: ResetWalk, then Next while
    // HasNext. A walk must not overlap a push or another walk.
    void ResetWalk() { cursor_ = nullptr; }
    bool HasNext() const;
    const std::wstring& Next();

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }

private:
    Entry* oldest_ = nullptr;
    Entry* cursor_ = nullptr;
    Entry* newest_ = nullptr;
    int capacity_;
    int count_ = 0;
};
