#include "query/win_ctype.h"

namespace {

using M = std::ctype_base;

struct Range {
    wchar_t lo;
    wchar_t hi;
};

bool InRanges(wchar_t c, const Range* ranges, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (c >= ranges[i].lo && c <= ranges[i].hi) return true;
    }
    return false;
}

// Blanks beyond ASCII (no-break space, the typographic spaces, the ideographic space).
const Range kSpaces[] = {
    {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Letters without case: the scripts of East Asia first, then the letters of other
// scripts that a user of the box may type.
const Range kCaselessLetters[] = {
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x0100, 0x02AF},
    {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386},
    {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x048A, 0x052F}, {0x05D0, 0x05EA},
    {0x0620, 0x064A}, {0x0E01, 0x0E30}, {0x1100, 0x11FF}, {0x3005, 0x3007},
    {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA48C}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFF66, 0xFF9F}, {0xFFA0, 0xFFDC}, {0x20000, 0x3FFFF},
};

M::mask Letter(M::mask caseBit) {
    return static_cast<M::mask>(M::alpha | M::print | caseBit);
}

M::mask ClassifyAscii(wchar_t c) {
    M::mask m = 0;
    if (c < 0x20 || c == 0x7F) m |= M::cntrl;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) m |= M::space;
    if (c == ' ' || c == '\t') m |= M::blank;
    if (c >= '0' && c <= '9') m |= M::digit | M::xdigit;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) m |= M::xdigit;
    if (c >= 'a' && c <= 'z') m |= Letter(M::lower);
    if (c >= 'A' && c <= 'Z') m |= Letter(M::upper);
    if (c >= 0x21 && c <= 0x7E) {
        m |= M::print;
        if (!(m & (M::alpha | M::digit))) m |= M::punct;
    }
    if (c == ' ') m |= M::print;
    return m;
}

}  // namespace

std::ctype_base::mask ClassifyWideChar(wchar_t c) {
    if (c < 0x80) return ClassifyAscii(c);
    if (InRanges(c, kSpaces, sizeof kSpaces / sizeof kSpaces[0])) {
        if (c == 0x85 || c == 0x2028 || c == 0x2029) return static_cast<M::mask>(M::space | M::cntrl);
        return static_cast<M::mask>(M::space | M::blank | M::print);
    }
    if (c < 0xA0) return M::cntrl;
    // Full-width digits and letters.
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<M::mask>(M::digit | M::print);
    if (c >= 0xFF21 && c <= 0xFF3A) return Letter(M::upper);
    if (c >= 0xFF41 && c <= 0xFF5A) return Letter(M::lower);
    // Latin-1 letters have case; the multiplication and division signs are not letters.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return Letter(M::upper);
    if (c >= 0xDF && c <= 0xFF && c != 0xF7) return Letter(M::lower);
    if (InRanges(c, kCaselessLetters, sizeof kCaselessLetters / sizeof kCaselessLetters[0])) return Letter(0);
    // Anything else that is printable counts as punctuation, as in the Windows tables.
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    return static_cast<M::mask>(M::punct | M::print);
}

bool WinCtype::do_is(mask m, char_type c) const {
    return (ClassifyWideChar(c) & m) != 0;
}

const WinCtype::char_type* WinCtype::do_is(const char_type* lo, const char_type* hi, mask* vec) const {
    for (; lo < hi; ++lo, ++vec) *vec = ClassifyWideChar(*lo);
    return hi;
}

const WinCtype::char_type* WinCtype::do_scan_is(mask m, const char_type* lo, const char_type* hi) const {
    while (lo < hi && !do_is(m, *lo)) ++lo;
    return lo;
}

const WinCtype::char_type* WinCtype::do_scan_not(mask m, const char_type* lo, const char_type* hi) const {
    while (lo < hi && do_is(m, *lo)) ++lo;
    return lo;
}

const std::locale& WinLocale() {
    static const std::locale locale(std::locale::classic(), new WinCtype);
    return locale;
}

