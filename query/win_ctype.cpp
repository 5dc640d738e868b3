/*
 * Gives wide characters their ctype mask and offers the result as a locale facet. ClassifyWideChar
 * tries the cases in a fixed order: ASCII, the listed spaces, the remaining control characters,
 * the table of letter and digit runs, surrogates, and last punctuation for whatever is left. The
 * facet's methods all rest on it, so a change there reaches every user of WinLocale.
 */
#include "query/win_ctype.h"

#include <algorithm>

#include "query/word_char_table.h"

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

// caseBit is 0 for letters of scripts without case; they are then neither upper nor lower.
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
        // Punctuation is what remains, so this test must follow the digit and letter tests above.
        // '7' ends as digit, xdigit and print; '+' as print and punct.
        if (!(m & (M::alpha | M::digit))) m |= M::punct;
    }
    if (c == ' ') m |= M::print;
    return m;
}

}  // namespace

std::ctype_base::mask ClassifyWideChar(wchar_t c) {
    if (c < 0x80) return ClassifyAscii(c);
    // Must precede the control test below, since 0x85 is below 0xA0 but counts as a space as well.
    if (InRanges(c, kSpaces, sizeof kSpaces / sizeof kSpaces[0])) {
        if (c == 0x85 || c == 0x2028 || c == 0x2029) return static_cast<M::mask>(M::space | M::cntrl);
        return static_cast<M::mask>(M::space | M::blank | M::print);
    }
    if (c < 0xA0) return M::cntrl;
    // Letters, the marks on them and digits of every script, by their Unicode categories.
    const WordCharRun* end = kWordCharRuns + kWordCharRunCount;
    // Finds the first run that starts after c, so only the run before it can hold c. This needs
    // the table sorted by lo and free of overlaps.
    const WordCharRun* run = std::upper_bound(kWordCharRuns, end, static_cast<char32_t>(c),
                                              [](char32_t v, const WordCharRun& r) { return v < r.lo; });
    // When the first run already starts after c, there is no earlier run to look at.
    if (run != kWordCharRuns && static_cast<char32_t>(c) <= (run - 1)->hi) {
        switch ((run - 1)->kind) {
            case WORD_CHAR_UPPER: return Letter(M::upper);
            case WORD_CHAR_LOWER: return Letter(M::lower);
            case WORD_CHAR_LETTER: return Letter(0);
            case WORD_CHAR_DIGIT: return static_cast<M::mask>(M::digit | M::print);
        }
    }
    // Anything else that is printable counts as punctuation, as in the Windows tables.
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    return static_cast<M::mask>(M::punct | M::print);
}

bool WinCtype::do_is(mask m, char_type c) const {
    // One shared bit is enough, so a combined mask such as alnum matches a letter or a digit.
    return (ClassifyWideChar(c) & m) != 0;
}

const WinCtype::char_type* WinCtype::do_is(const char_type* lo, const char_type* hi, mask* vec) const {
    // vec must have room for hi - lo masks.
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
    // With its default refs of 0 the facet belongs to the locale, which deletes it.
    static const std::locale locale(std::locale::classic(), new WinCtype);
    return locale;
}

