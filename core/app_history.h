// CApp::MatchHistory: the recent inputs that match the typed text go to the front of
// a suggestion answer's rows.
#pragma once

#include <cstdint>

#include "core/app.h"
#include "core/row_key.h"

// RowList: a list or vector of rows with the fields text, value, note, icon,
// firstFlag and secondFlag, constructible from (text, value, note, icon).
template <class RowList>
void CApp::MatchHistory(const std::wstring& typed, RowList& rows) {
    using Row = typename RowList::value_type;
    const std::vector<std::wstring> keys = MatchHistoryKeys(typed);
    if (keys.empty()) return;
    RowList history;
    for (const std::wstring& key : keys) {
        RowKeyFields fields;
        ParseRowKey(key, fields);
        // The remembered text is what was run, not markup: shown as it was typed.
        Row row(EscapeRowMarkup(fields.a), fields.b, fields.c, static_cast<std::uint32_t>(fields.n));
        row.firstFlag = 1;  // a history row
        row.secondFlag = 1;
        history.push_back(row);
    }
    // At most one row that repeats a history row goes.
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->text == history.front().text || it->text == history.back().text) {
            rows.erase(it);
            break;
        }
    }
    rows.insert(rows.begin(), history.begin(), history.end());
}
