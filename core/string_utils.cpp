/*
 * Converts text between wide strings, UTF-8 and the code pages through the win:: calls, and adds
 * small helpers for escapes, quotes, spaces, case and raw character buffers. The plain conversions
 * are all or nothing: a refused text comes back empty. The lenient and marking ones try the whole
 * text first and go character by character only after a refusal, so that one bad character does
 * not cost the rest. No state is kept between calls.
 */
#include "core/string_utils.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/text.h"

// An empty result stands for a refused conversion as well as for empty input, so a caller that
// must tell them apart has to check text itself. The other plain conversions below share this
// rule.
std::string WideToNarrow(const std::wstring& text) {
    std::string out;
    if (!win::WideToCrt(text, out)) return std::string();
    return out;
}

std::wstring NarrowToWide(const std::string& text) {
    std::wstring out;
    if (!win::CrtToWide(text, out)) return std::wstring();
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    if (!win::WideToMultiByte(win::CP_UTF8, text, out)) return std::string();
    return out;
}

std::string WideToAnsi(const std::wstring& text) {
    std::string out;
    if (!win::WideToMultiByte(win::CP_ACP, text, out)) return std::string();
    return out;
}

// An empty result for non-empty text is taken as a refusal, so convert must report failure that
// way. Each character is then converted alone: if only the middle one of three is refused, as in
// a, X, b, the result is "a?b".
std::string ConvertMarkingMissing(const std::wstring& text, std::string (*convert)(const std::wstring&)) {
    std::string whole = convert(text);
    if (!whole.empty() || text.empty()) return whole;
    std::string out;
    for (wchar_t c : text) {
        std::string one = convert(std::wstring(1, c));
        out += one.empty() ? std::string("?") : one;
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    if (!win::MultiByteToWide(win::CP_UTF8, text, out)) return std::wstring();
    return out;
}

namespace {

// Decodes text character by character (for text the strict conversion refused):
// a byte below 0x80 stands for itself; at any other byte, step(i, out) appends
// one character and gives the bytes it took, or 0 when none starts there, and
// bad(byte) then stands for that byte alone.
template <class Step, class Bad>
std::wstring DecodeEachCharacter(const std::string& text, Step step, Bad bad) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        // A step that returns 0 must have left out untouched, since bad then adds the character
        // for this byte. Moving on by one byte in that case keeps the loop advancing and lets
        // decoding resume at the very next byte.
        const size_t taken = step(i, out);
        if (taken == 0) out.push_back(bad(b));
        i += taken == 0 ? 1 : taken;
    }
    return out;
}

// One UTF-8 sequence at text[i] (its first byte 0x80 or above): an encoded
// surrogate gives one U+FFFD for its three bytes.
size_t Utf8Character(const std::string& text, size_t i, std::wstring& out) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no valid sequence; they leave length at 0 and are
    // refused below.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
        least = 0x10000;
    }
    // Checked before the loop, so a sequence cut off by the end of the text never reads past it.
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
        code = (code << 6) | (c & 0x3F);
    }
    // The lower bound refuses overlong forms: E0 80 80 gives 0, which is below 0x800.
    if (code < least || code > 0x10FFFF) return 0;
    // A lone surrogate escape of JSON decodes to such a sequence: one character lost.
    out.push_back(code >= 0xD800 && code <= 0xDFFF ? L'\xFFFD' : static_cast<wchar_t>(code));
    return length;
}

}  // namespace

std::wstring Utf8ToWideLenient(const std::string& text) {
    std::wstring out;
    if (win::MultiByteToWide(win::CP_UTF8, text, out)) return out;
    return DecodeEachCharacter(
        text, [&text](size_t i, std::wstring& o) { return Utf8Character(text, i, o); },
        [](unsigned char) { return L'\xFFFD'; });
}

std::wstring NarrowToWideMarking(const std::string& text, wchar_t marker) {
    std::wstring out;
    if (win::CrtToWide(text, out)) return out;
    return DecodeEachCharacter(
        text,
        [&text](size_t i, std::wstring& o) -> size_t {
            // A lead byte and its trail byte make one character, or neither decodes.
            std::wstring one;
            // The last byte has no partner, and a pair that decodes to two characters is no
            // double-byte character; both return 0, so only the first byte gets marked and the
            // second is looked at afresh.
            if (i + 1 >= text.size() || !win::CrtToWide(text.substr(i, 2), one) || one.size() != 1) return 0;
            o += one;
            return 2;
        },
        [marker](unsigned char b) { return static_cast<wchar_t>(marker + b); });
}

// Tab and line breaks count as control characters too. The cast to unsigned keeps a negative value
// of a signed wchar_t from passing as below 0x20.
bool HasControlCharacters(const std::wstring& text) {
    for (const wchar_t c : text) {
        if (static_cast<std::uint32_t>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::wstring AnsiToWide(const std::string& text) {
    std::wstring out;
    if (!win::MultiByteToWide(win::CP_ACP, text, out)) return std::wstring();
    return out;
}

std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads "\uXXXX" at p; -1 when p holds no complete escape.
long ReadEscape(const char* p) {
    // The tests run left to right and stop at the first mismatch, so nothing after the terminating
    // NUL is read.
    if (p[0] != '\\' || p[1] != 'u') return -1;
    long v = 0;
    for (int i = 2; i < 6; ++i) {
        int h = HexValue(p[i]);  // stops at the NUL, which is no hex digit
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

}  // namespace

std::wstring UnescapeUnicode(const char* text) {
    std::wstring out;
    if (!text) return out;
    const char* p = text;
    while (*p) {
        long u = ReadEscape(p);
        if (u < 0) {
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
            ++p;
            continue;
        }
        p += 6;
        if (u >= 0xD800 && u <= 0xDBFF) {
            long low = ReadEscape(p);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, stored as one
                // character, which needs a wchar_t wider than 16 bits.
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                p += 6;
                continue;
            }
            // Only the high half has been consumed here, so whatever follows it, even another
            // escape, is read normally in the next round.
            out.push_back(L'\xFFFD');
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out.push_back(L'\xFFFD');
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

std::wstring FullWidthToHalfWidth(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        // The two ranges run in parallel 0xFEE0 apart: U+FF01 becomes '!' and U+FF5C becomes '|'.
        // The ideographic space U+3000 lies outside and stays.
        if (c >= 0xFF01 && c <= 0xFF5C) c = static_cast<wchar_t>(c - 0xFEE0);
    }
    return out;
}

// Acts only when the first character is a quote. Text after the second quote is dropped, so "a"b
// gives a; without a second quote all the rest is kept.
void StripQuotes(std::wstring& text) {
    if (text.empty() || text[0] != L'"') return;
    size_t end = text.find(L'"', 1);
    text = text.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
}

// Only U+0020 is trimmed; tabs and line breaks stay.
void TrimSpaces(std::wstring& text) {
    size_t b = text.find_first_not_of(L' ');
    if (b == std::wstring::npos) {
        text.clear();
        return;
    }
    size_t e = text.find_last_not_of(L' ');
    text = text.substr(b, e - b + 1);
}

std::wstring ToLowerCopy(const std::wstring& text) { return win::FoldCase(text); }

bool IsTrueText(const std::wstring& text) { return ToLowerCopy(text) == L"true"; }

char* CloneNarrowString(const std::string& text) { return NewNarrowString(text.data(), text.size()); }

// The caller owns the buffer and must release it with delete[]. length excludes the terminator,
// and NULs inside the text are copied along.
char* NewNarrowString(const char* text, size_t length) {
    char* p = new char[length + 1];
    if (text && length) std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

wchar_t* NewWideString(const wchar_t* text, size_t length) {
    wchar_t* p = new wchar_t[length + 1];
    if (text && length) std::memcpy(p, text, length * sizeof(wchar_t));
    p[length] = L'\0';
    return p;
}
