// Code-page conversions. Wide text is wchar_t (UTF-32 here); narrow text is in a
// code page: 936 (GBK, through iconv) for the ANSI and C run-time code pages, or
// UTF-8. Conversions are strict: a byte sequence that is invalid in the source
// code page, or a character the target code page cannot hold, fails the whole call.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win {

constexpr UINT CP_ACP = 0;      // the ANSI code page (936 here)
constexpr UINT CP_OEMCP = 1;    // treated as the ANSI code page
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_GBK = 936;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// The ANSI code page of the system: always 936.
UINT GetACP();

// Win32-shaped conversions. cbMultiByte / cchWideChar of -1 mean "NUL-terminated,
// and the NUL is converted too". With an output size of 0 the result is the size
// needed. Result 0 is a failure; GetLastError gives ERROR_NO_UNICODE_TRANSLATION
// (invalid input or unrepresentable character), ERROR_INSUFFICIENT_BUFFER or
// ERROR_INVALID_PARAMETER. Flags and lpDefaultChar are accepted and ignored: no
// character is ever replaced, so *lpUsedDefaultChar is set to FALSE when given.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int cbMultiByte,
                        wchar_t* dst, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int cchWideChar,
                        char* dst, int cbMultiByte, const char* lpDefaultChar = nullptr,
                        BOOL* lpUsedDefaultChar = nullptr);

// The same for whole strings. Return false (and leave out unchanged) on failure.
bool MultiByteToWide(UINT codePage, const std::string& in, std::wstring& out);
bool WideToMultiByte(UINT codePage, const std::wstring& in, std::string& out);
// UTF-8 decoded as the system does without MB_ERR_INVALID_CHARS: a byte that
// starts no valid sequence becomes U+FFFD, and the rest of the text stays.
std::wstring Utf8ToWideLenient(const std::string& in);
// Any wide text as the text engine draws and measures it: UTF-8 in which a NUL,
// a lone surrogate or a value past U+10FFFF stands as U+FFFD, so that no
// character is dropped and what is measured is what is drawn. offsets[i], when
// asked for, is the byte offset of character i (size()+1 entries).
std::string ToDrawnUtf8(const std::wstring& text, std::vector<int>* offsets = nullptr);

// The C run time's locale. setlocale("Chinese_china.936") (or any name ending in
// ".936") selects code page 936; "C" and "" keep it too, because this system only
// ever runs in that locale. Returns the locale name, or null for an unknown one.
const char* SetCrtLocale(const char* name);
UINT GetCrtCodePage();

// mbstowcs_s / wcstombs_s in the C run time's code page: false on any invalid or
// unrepresentable character (the callers then use an empty text).
bool CrtToWide(const std::string& in, std::wstring& out);
bool WideToCrt(const std::wstring& in, std::string& out);

// ASCII only, whatever the process's locale: for what is ASCII by its nature (a URL
// scheme, a file suffix, a charset name), which no other letter may stand for.
bool IsAsciiLetter(wchar_t c);
wchar_t LowerAscii(wchar_t c);
std::wstring LowerAscii(std::wstring text);

// Lower-cases text over the whole Unicode range, not only ASCII, whatever the
// process's locale: each capital becomes its own small letter, and a character
// that only lowers to another letter's small form (the dotted capital I, the
// Kelvin sign) stays. Names are compared without regard to case through it.
wchar_t FoldChar(wchar_t c);
std::wstring FoldCase(const std::wstring& text);

// UTF-16 at the boundaries that fix it (payload lengths, \u escapes). Surrogate
// pairs are combined; a lone surrogate becomes U+FFFD.
std::u16string WideToUtf16(const std::wstring& in);
std::wstring Utf16ToWide(const std::u16string& in);
// Number of UTF-16 code units the text takes (characters above U+FFFF count 2).
size_t Utf16Length(const std::wstring& in);

}  // namespace win
