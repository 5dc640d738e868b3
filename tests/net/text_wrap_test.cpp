// Fitting the translation and weather rows to the box width.
#include <gtest/gtest.h>

#include "net/text_wrap.h"

namespace {

// Every character is 10 pixels wide.
int TenPixels(const std::wstring& text, int width) {
    // Gives the number of leading characters that fit: 70 pixels hold 7. A negative width counts
    // as 0, so the cast to an unsigned size cannot turn it into a huge number.
    return static_cast<int>(std::min(text.size(), static_cast<size_t>(std::max(width, 0) / 10)));
}

struct WrapCase {
    const wchar_t* in;
    int width;
    bool hyphenate, indent, newline;
    const wchar_t* out;
    int count;
};

TEST(TextWrap, LinesFitTheWidthByTheRules) {
    // The hyphen comes on top of the width: at 50 pixels five letters fill the line and "-"
    // follows. The indent counts within it: two blanks take 20 of 60 pixels, which leaves four
    // letters a line. A break of the text's own does not add to the count, so "ab\ncdef" gives 1.
    const WrapCase cases[] = {
        {L"abcdefghij", 50, false, false, false, L"abcde\nfghij\n", 2},
        {L"hello world", 70, true, false, false, L"hello \nworld\n", 2},           // back to the blank
        {L"abcdefghijkl", 50, true, false, false, L"abcde-\nfghij-\nkl\n", 3},    // long words split
        {L"abcd ef", 30, true, false, false, L"abcd \nef\n", 2},                   // the word's rest joins
        {L"ab\ncdef", 100, false, false, true, L"ab\ncdef\n", 1},                  // the text's own break
        {L"abcdefgh", 50, false, true, false, L"abcde\n  fgh\n", 2},
        // With the indent, a long word once made lines of the indent alone, forever.
        {L"abcdef bbbbbbbbbbbb", 60, true, true, false, L"abcdef \n  bbbb-\n  bbbb-\n  bbbb\n", 4},
        {L"abc", 0, false, true, false, L"a\n  b\n  c\n", 3},                      // nothing fits: one character
        {L"abc", 0, true, true, false, L"a-\n  bc\n", 2},
        {L"", 50, true, true, true, L"", 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", text of " << std::wcslen(c.in));
        WrapOptions options;
        options.hyphenate = c.hyphenate;
        options.indent = c.indent;
        options.newline = c.newline;
        std::wstring out;
        EXPECT_EQ(WrapLines(out, c.in, c.width, &TenPixels, options), c.count);
        EXPECT_EQ(out, c.out);
    }
}

TEST(TextWrap, EveryWidthDownToTheBoxMinimumEnds) {
    const std::wstring text =
        L"A dictionary entry with extraordinarily-long-hyphenated-words and    many blanks, 中文的意思也在这里 end";
    for (int width = 400; width >= 0; width -= 10) {
        // The three low bits of flags switch one option each, so all eight combinations run at
        // each width.
        for (int flags = 0; flags < 8; ++flags) {
            WrapOptions options;
            options.hyphenate = flags & 1;
            options.indent = flags & 2;
            options.newline = flags & 4;
            std::wstring out;
            const int count = WrapLines(out, text, width, &TenPixels, options);
            // One character on a line with a two-blank indent and its break makes four, hence a
            // bound of four per input character. Output that grows without using up text would
            // pass it.
            ASSERT_GT(count, 0);
            ASSERT_LE(out.size(), 4 * text.size() + 8) << "width " << width << " flags " << flags;
        }
    }
}

TEST(TextWrap, TheWrappedTextIsBounded) {
    std::wstring out;
    const int count = WrapLines(out, std::wstring(100000, L'x'), 800, &TenPixels, WrapOptions());
    // At 800 pixels a line holds 80 characters. The limit covers the text taken, and one line
    // break per line comes on top of it.
    EXPECT_EQ(static_cast<size_t>(count), kMaxWrappedChars / 80);
    EXPECT_EQ(out.size(), kMaxWrappedChars + static_cast<size_t>(count));
}

}  // namespace
