#pragma once
// Fits the translation and weather rows to the width of the search box: the text
// is cut into lines that fit, optionally splitting long words with a hyphen,
// indenting continuation lines and keeping the text's own line breaks.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/win32/types.h"
#include "platform/win32/windows.h"

class CApp;

// Longest text wrapped at once, in characters; the rest is cut off. Wrapping
// measures the text line by line on a request thread.
constexpr std::size_t kMaxWrappedChars = 4000;

// How many leading characters of text fit into width pixels.
using TextFit = std::function<int(const std::wstring& text, int width)>;

struct WrapOptions {
    bool hyphenate = false;  // split a long word after a "-" instead of at the width
    bool indent = false;     // every line but the first starts with two blanks
    bool newline = false;    // a "\n" of the text ends its line
};

// Moves in into out line by line at width pixels; returns the number of line
// breaks it added. Every line takes at least one character of the text.
int WrapLines(std::wstring& out, std::wstring in, int width, const TextFit& fit, const WrapOptions& options);

// WrapLines measured with the search box's window and its row font (font 3 of
// the box's layout); the width is the box rectangle's minus margin.
int WrapTextToWidth(CApp* app, std::wstring& out, const std::wstring& in, const win::RECT& box, int margin,
                    const WrapOptions& options);
