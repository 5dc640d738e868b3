#pragma once
// Character classification of wide text as the Windows character tables give it:
// the letters of every script (ideographs, kana and hangul among them) and the
// marks written on them are letters, so they are word characters in a regular
// expression, the decimal digits of every script are digits (both taken from the
// Unicode categories), and the ideographic space U+3000 is a blank. The C run
// time's "C" locale knows only ASCII, which would make a Chinese keyword a non-word.

#include <locale>

// The primitive std::ctype mask bits (alpha, digit, space, blank, punct, upper,
// lower, xdigit, print, cntrl) that a wide character carries.
std::ctype_base::mask ClassifyWideChar(wchar_t c);

// A wide ctype facet answering with ClassifyWideChar.
class WinCtype : public std::ctype<wchar_t> {
public:
    explicit WinCtype(std::size_t refs = 0) : std::ctype<wchar_t>(refs) {}

protected:
    bool do_is(mask m, char_type c) const override;
    const char_type* do_is(const char_type* lo, const char_type* hi, mask* vec) const override;
    const char_type* do_scan_is(mask m, const char_type* lo, const char_type* hi) const override;
    const char_type* do_scan_not(mask m, const char_type* lo, const char_type* hi) const override;
};

// The classic locale with WinCtype as its wide ctype facet (built once).
const std::locale& WinLocale();

