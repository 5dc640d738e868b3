/*
 * Joins a row's three texts and its number into one string, splits such a string again, and
 * doubles opening braces in plain text. Joining and splitting rely on the same separator and field
 * order, so they must change together.
 */
#include "core/row_key.h"

#include <cwchar>

namespace {
constexpr wchar_t kSeparator = L'\x15';
}

std::wstring MakeRowKey(const RowKeyFields& row) {
    std::wstring key = row.a;
    key += kSeparator;
    key += row.b;
    key += kSeparator;
    key += row.c;
    key += kSeparator;
    key += std::to_wstring(row.n);
    return key;
}

void ParseRowKey(const std::wstring& key, RowKeyFields& row) {
    std::wstring* targets[] = {&row.a, &row.b, &row.c};
    size_t pos = 0;
    row.n = 0;
    for (std::wstring* t : targets) {
        size_t sep = key.find(kSeparator, pos);
        if (sep == std::wstring::npos) {
            // With "x", U+0015, "y", a gains "x" and b gains "y"; c is untouched and n stays 0.
            if (pos <= key.size()) t->append(key, pos, std::wstring::npos);
            return;
        }
        t->append(key, pos, sep - pos);
        pos = sep + 1;
    }
    // _wtoi: leading blanks, a sign, digits; anything else ends the number.
    row.n = static_cast<int>(std::wcstol(key.c_str() + pos, nullptr, 10));
}

std::wstring EscapeRowMarkup(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out.push_back(c);
        if (c == L'{') out.push_back(c);
    }
    return out;
}
