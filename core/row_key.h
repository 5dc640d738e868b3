// The key under which a chosen result row is remembered among the recent inputs:
// A, U+0015, B, U+0015, C, U+0015, N in decimal.
#pragma once

#include <string>

struct RowKeyFields {
    std::wstring a;  // the row's text
    std::wstring b;  // the row's value
    std::wstring c;  // the row's note
    int n = 0;       // the row's icon
};

std::wstring MakeRowKey(const RowKeyFields& row);

// Pieces of key: the first is appended to a, the second to b, the third to c, and
// the rest is read as the number n (0 when missing), so a history row gives back
// the text, value and note it was made from. Missing pieces leave their texts
// unchanged.
void ParseRowKey(const std::wstring& key, RowKeyFields& row);

// A text that is not markup (a web answer, a typed or remembered input) as row
// markup that draws exactly it: each "{" doubled, so the toolkit reads no span
// from it.
std::wstring EscapeRowMarkup(const std::wstring& text);
