// Text conversions and small string helpers used all over kelo.
//
// Narrow encodings: the C run time's code page (936; settings files and the log),
// the ANSI code page (936) and UTF-8 (database and HTTP). Every conversion is
// strict: text that is invalid in its encoding, or a character the target cannot
// hold, gives the empty text.
#pragma once

#include <string>

// wide <-> the C run time's code page
std::string WideToNarrow(const std::wstring& text);
std::wstring NarrowToWide(const std::string& text);
// wide <-> UTF-8 / ANSI
std::string WideToUtf8(const std::wstring& text);
std::string WideToAnsi(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::wstring AnsiToWide(const std::string& text);
// text in a code page with "?" for each character the code page lacks (an emoji a
// user typed, a byte of a decoded serial): the strict conversion would drop the
// whole text for one of them. convert is the conversion into the code page
// (WideToNarrow or WideToAnsi).
std::string ConvertMarkingMissing(const std::wstring& text,
                                  std::string (*convert)(const std::wstring&) = WideToNarrow);
// UTF-8 to wide text where every byte that starts no valid sequence becomes
// U+FFFD and the rest stays; an encoded surrogate (what a lone surrogate escape
// of JSON decodes to) becomes one U+FFFD.
std::wstring Utf8ToWideLenient(const std::string& text);
// Code page 936 to wide text, character by character: each byte that starts no
// character of the code page becomes marker + the byte's value, so a caller can
// tell where the text could not be decoded. marker must leave room for 256
// values outside what the code page decodes to.
std::wstring NarrowToWideMarking(const std::string& text, wchar_t marker);

// True when text holds a character below U+0020 or U+007F: in an id or a setting
// it would break its line of a settings file, or be dropped from it when read.
bool HasControlCharacters(const std::wstring& text);

// ANSI <-> UTF-8 (through wide text)
std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);

// "\uXXXX" escapes (hex digits in either case) become characters, a surrogate
// pair written as two escapes becomes one character and a lone surrogate U+FFFD;
// every other byte, an escape cut short included, becomes the character of its
// own value. Null gives the empty text.
std::wstring UnescapeUnicode(const char* text);

// U+FF01..U+FF5C become U+0021..U+007C; everything else stays.
std::wstring FullWidthToHalfWidth(const std::wstring& text);

// A text starting with a double quote becomes what follows it up to the next
// double quote (or the end). Any other text, one with a quote further on
// included, stays as it is.
void StripQuotes(std::wstring& text);
// Removes U+0020 at both ends (other white space stays).
void TrimSpaces(std::wstring& text);
std::wstring ToLowerCopy(const std::wstring& text);
bool IsTrueText(const std::wstring& text);

// Heap copies handed to a receiver that frees them with delete[].
char* CloneNarrowString(const std::string& text);
char* NewNarrowString(const char* text, size_t length);
wchar_t* NewWideString(const wchar_t* text, size_t length);
