// A bounded most-recently-used list of texts with its own read cursor, and the
// row keys under which chosen result rows are kept in it.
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

// The key of a result row (shown text, value, note, icon): the three texts and
// the icon number, separated by U+0015.
std::wstring MakeRowKey(const std::wstring& text, const std::wstring& value, const std::wstring& note, int icon);
// Gives back what MakeRowKey was given: the pieces are appended to text, value
// and note in that order, the rest is read as the icon number. Pieces missing
// at the end leave their texts as they were and the icon 0.
void ParseRowKey(const std::wstring& key, std::wstring& text, std::wstring& value, std::wstring& note, int& icon);
