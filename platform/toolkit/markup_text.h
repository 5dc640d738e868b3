#pragma once
// The "{…}" markup of labels with showhtml on, of list rows and of memo text:
//   {b}…{/b} bold, {i}…{/i} italic, {u}…{/u} underline,
//   {c #RRGGBB}…{/c} or {c #AARRGGBB} colour,
//   {f N}…{/f} font N of the window, {f name size}…{/f} a named font,
//   {a}…{/a} and {l}…{/l} link look (underline), {n} line break, {x N} N pixels of space.
// "{{" is an escaped brace. Unknown tags are kept as text.
#include <cstdint>
#include <string>
#include <vector>

namespace dui {

struct MarkupSpan {
    size_t start = 0, end = 0;   // character range in MarkupText::plain
    bool bold = false, italic = false, underline = false, link = false;
    bool hasColour = false;
    uint32_t colour = 0;
    int fontIndex = -1;          // window font, -1: none
    std::wstring fontName;       // named font, empty: none
    int fontSize = 0;
};

struct MarkupText {
    std::wstring plain;             // the text without tags
    std::vector<MarkupSpan> spans;  // attributes in effect, in text order
};

MarkupText ParseMarkup(const std::wstring& text);

}  // namespace dui
