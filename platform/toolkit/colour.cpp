/*
 * Reads hex colour texts into 0xAARRGGBB values, skipping blanks around the digits and an optional
 * # or 0x prefix.
 */
#include "platform/toolkit/colour.h"

namespace dui {

bool ParseColour(const std::wstring& text, uint32_t* out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    if (i < text.size() && text[i] == L'#') ++i;
    if (text.size() - i >= 2 && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) i += 2;
    uint32_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
        else if (c == L' ' || c == L'\t') break;
        else return false;
        // Eight digits fill the 32 bits; a ninth would shift the first one out.
        if (++digits > 8) return false;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    for (; i < text.size(); ++i)
        if (text[i] != L' ' && text[i] != L'\t') return false;
    if (digits == 0) return false;
    // "6CE26C" becomes 0xFF6CE26C, while "806CE26C" keeps its own alpha of 0x80; a shorter text
    // such as "FF" gives 0xFF0000FF.
    if (digits <= 6) value |= 0xFF000000u;
    *out = value;
    return true;
}

uint32_t ColourFromText(const std::wstring& text) {
    uint32_t v = 0;
    return ParseColour(text, &v) ? v : 0;
}

}  // namespace dui
