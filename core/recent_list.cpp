#include "core/recent_list.h"

#include <cerrno>
#include <climits>
#include <cwchar>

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
    cursor_ = cursor_ == nullptr ? newest_ : cursor_->older;
    static const std::wstring kEmpty;
    return cursor_ != nullptr ? cursor_->text : kEmpty;
}

namespace {

constexpr wchar_t kRowKeySeparator = L'\x15';

// _wtoi: leading blanks, a sign and decimal digits; out of range is clamped.
int ReadIconNumber(const std::wstring& text)
{
    errno = 0;
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

std::wstring MakeRowKey(const std::wstring& text, const std::wstring& value, const std::wstring& note, int icon)
{
    std::wstring key = text;
    key += kRowKeySeparator;
    key += value;
    key += kRowKeySeparator;
    key += note;
    key += kRowKeySeparator;
    key += std::to_wstring(icon);
    return key;
}

void ParseRowKey(const std::wstring& key, std::wstring& text, std::wstring& value, std::wstring& note, int& icon)
{
    icon = 0;
    std::wstring* const pieces[] = {&text, &value, &note};
    size_t start = 0;
    for (std::wstring* piece : pieces) {
        const size_t end = key.find(kRowKeySeparator, start);
        piece->append(key, start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (end == std::wstring::npos) {
            return;
        }
        start = end + 1;
    }
    icon = ReadIconNumber(key.substr(start));
}
