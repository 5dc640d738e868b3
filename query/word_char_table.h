#pragma once
// The code points above ASCII that are letters, marks or decimal digits, by their
// Unicode categories, as sorted runs of one class each (generated from the
// Unicode character database by tools/make_word_char_table.py).

#include <cstddef>
#include <cstdint>

enum WordCharClass : std::uint8_t {
    WORD_CHAR_UPPER,   // Lu, Lt
    WORD_CHAR_LOWER,   // Ll
    WORD_CHAR_LETTER,  // Lm, Lo, Mn, Mc: letters without case and the marks on them
    WORD_CHAR_DIGIT,   // Nd
};

struct WordCharRun {
    char32_t lo;
    char32_t hi;
    WordCharClass kind;
};

extern const WordCharRun kWordCharRuns[];
extern const std::size_t kWordCharRunCount;
