/*
 * Turns the text of an image string into an ImageSpec. ParseImageString walks the text once with a
 * single index, taking either a bare file name or one key and value after another, and hands
 * rectangle values to ParseRectText and the mask to ParseColour. Both parsers collect into locals
 * and write to out only on success, so a caller's struct keeps its old content when they return
 * false.
 */
#include "platform/toolkit/image_string.h"

#include <algorithm>

#include <cwchar>

#include "platform/toolkit/colour.h"

namespace dui {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool ParseBool(const std::wstring& v) { return v == L"true" || v == L"1"; }

}  // namespace

bool ParseRectText(const std::wstring& text, ImageRect* out) {
    int values[4] = {0, 0, 0, 0};
    const wchar_t* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        while (*p && IsBlank(*p)) ++p;
        wchar_t* end = nullptr;
        long v = std::wcstol(p, &end, 10);
        // wcstol leaves end at p when it finds no digits, so a gap as in "1,,3,4" fails at the
        // second number.
        if (end == p) return false;
        // Clamped while still a long, so 99999 becomes 32767 and later sums and differences of
        // coordinates stay well within int.
        values[i] = static_cast<int>(std::clamp(v, -32767L, 32767L));  // a picture's coordinates
        p = end;
        while (*p && IsBlank(*p)) ++p;
        if (i < 3) {
            if (*p != L',') return false;
            ++p;
        }
    }
    out->left = values[0];
    out->top = values[1];
    out->right = values[2];
    out->bottom = values[3];
    return true;
}

bool ParseImageString(const std::wstring& text, ImageSpec* out) {
    ImageSpec spec;
    size_t i = 0;
    auto skip = [&] { while (i < text.size() && IsBlank(text[i])) ++i; };
    skip();
    if (i == text.size()) return false;
    // One equals sign anywhere selects the pair form. Without one, blanks inside the name are
    // kept: " my pic.png " gives "my pic.png".
    if (text.find(L'=') == std::wstring::npos) {
        // A bare name: the whole text, trimmed.
        size_t end = text.size();
        while (end > i && IsBlank(text[end - 1])) --end;
        spec.file = text.substr(i, end - i);
        *out = spec;
        return true;
    }
    // Each turn takes one pair and leaves i just behind its value: "file='a b.png' fade=300" gives
    // the file "a b.png", then a fade of 255.
    while (i < text.size()) {
        skip();
        if (i == text.size()) break;
        size_t keyStart = i;
        while (i < text.size() && text[i] != L'=' && !IsBlank(text[i])) ++i;
        std::wstring key = text.substr(keyStart, i - keyStart);
        skip();
        if (i == text.size() || text[i] != L'=') return false;
        ++i;
        skip();
        if (i == text.size()) return false;
        std::wstring value;
        wchar_t quote = text[i];
        // A quoted value runs to the next quote of the same kind, so it may hold blanks and the
        // other kind of quote. An unquoted one ends at the first blank.
        if (quote == L'\'' || quote == L'"') {
            size_t close = text.find(quote, i + 1);
            if (close == std::wstring::npos) return false;
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t start = i;
            while (i < text.size() && !IsBlank(text[i])) ++i;
            value = text.substr(start, i - start);
        }
        // Both keys fill the same field; restype alone decides whether it names a file or a
        // resource. The later of two wins.
        if (key == L"file" || key == L"res") {
            spec.file = value;
        } else if (key == L"restype") {
            spec.restype = value;
        } else if (key == L"dest") {
            if (!ParseRectText(value, &spec.dest)) return false;
            spec.hasDest = true;
        } else if (key == L"source") {
            if (!ParseRectText(value, &spec.source)) return false;
            spec.hasSource = true;
        } else if (key == L"corner") {
            if (!ParseRectText(value, &spec.corner)) return false;
        } else if (key == L"mask") {
            if (!ParseColour(value, &spec.mask)) return false;
        } else if (key == L"fade") {
            spec.fade = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
            if (spec.fade < 0) spec.fade = 0;
            if (spec.fade > 255) spec.fade = 255;
        } else if (key == L"hole") {
            spec.hole = ParseBool(value);
        } else if (key == L"xtiled") {
            spec.xtiled = ParseBool(value);
        } else if (key == L"ytiled") {
            spec.ytiled = ParseBool(value);
        }
        // Unknown keys are ignored so that newer layouts still draw.
    }
    // Pairs that name no picture, such as "fade=128" alone, count as malformed.
    if (spec.file.empty()) return false;
    *out = spec;
    return true;
}

}  // namespace dui
