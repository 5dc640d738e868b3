#pragma once
// One row of the box's drop-down list, as every producer of rows (calculator,
// local search, browser list, web-service answers) hands it to the box.

#include <cstdint>
#include <string>
#include <vector>

#include "core/row_key.h"

class ResultEntry {
public:
    ResultEntry(const std::wstring& text, const std::wstring& value, const std::wstring& note,
                std::uint32_t icon);

    std::wstring text;        // shown text; may carry markup spans in braces or angle brackets
    std::wstring value;       // what running the row uses; empty: the plain shown text
    std::wstring note;        // a second text of the row
    std::uint32_t icon;       // icon handle of file and browser rows, 0 otherwise
    int firstFlag;            // 1 marks a history row
    int secondFlag;           // the row's number of text lines
};

// A row list as it travels to the box through the id table.
using ResultList = std::vector<ResultEntry>;

// The shown text without its markup spans: "{" opens a span closed by the first
// "}"; spans do not nest and their braces go too. Angle brackets are kept as the
// rows draw them.
// "{{" outside a span is the escaped brace the toolkit draws as one "{".
// An opening bracket that nothing closes stays in the text.
std::wstring RemoveRowMarkup(const std::wstring& text);

// EscapeRowMarkup (core/row_key.h) makes a text from outside into row markup.
