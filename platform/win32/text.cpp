/*
 * Converts text between code-page bytes, wide strings, UTF-16 and the UTF-8 that is drawn, and
 * folds case. A wchar_t holds a whole code point here, so surrogate pairs exist only in the UTF-16
 * forms. The code-page functions all pass through Decode or Encode, which pick the UTF-8 code of
 * this file or a per-thread iconv descriptor for GBK. These conversions are strict: bad input
 * fails the whole call. Only the two functions shaped like the Windows ones set the last error;
 * the std::string ones just return false.
 */
#include "platform/win32/text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/win32/error.h"

namespace win {

namespace {

// The system's default code pages all mean GBK here, whatever the locale of the host is.
bool IsGbk(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_GBK; }

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. When
// lenient, a byte that starts no valid sequence becomes U+FFFD and decoding goes on
// after it.
bool DecodeUtf8(const char* s, size_t n, std::wstring& out, bool lenient = false) {
    out.clear();
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte gives the length and its first bits; min is the smallest code point that
        // needs this length. C0 80 decodes to 0, below 0x80, and is refused as overlong. A stray
        // continuation byte matches none of the three and leaves len at 0.
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        // A sequence cut off by the end of the input is invalid; the loop below then reads nothing
        // past n.
        bool valid = len > 0 && i + len <= n;
        for (int k = 1; valid && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            valid = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        valid = valid && cp >= min && cp <= 0x10FFFF && !IsSurrogate(cp);
        if (!valid) {
            if (!lenient) return false;
            out.push_back(L'\xFFFD');
            // Only one byte is skipped, so a valid character inside a broken sequence survives: E2
            // 82 41 gives U+FFFD, U+FFFD and "A".
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return true;
}

// On failure out holds the part encoded so far, so callers pass a string they can throw away.
// Example of three bytes: U+20AC gives E2 82 AC.
bool EncodeUtf8(const wchar_t* s, size_t n, std::string& out) {
    out.clear();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // A negative wchar_t becomes a huge value here and fails in the last branch.
        char32_t c = static_cast<char32_t>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            if (IsSurrogate(c)) return false;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

// One iconv descriptor per thread and direction: descriptors are not shareable.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts all of in; false on any invalid or unrepresentable sequence.
    bool Run(const char* in, size_t inBytes, std::vector<char>& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        // Puts the descriptor back into its initial state, since it is reused and an earlier run
        // may have stopped in the middle.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Four bytes for each input byte hold the widest growth from GBK, an ASCII byte becoming a
        // 4-byte wchar_t; the loop enlarges the buffer should it still run out.
        out.assign(inBytes * 4 + 16, 0);
        char* src = const_cast<char*>(in);
        size_t left = inBytes;
        char* dst = out.data();
        size_t room = out.size();
        while (left > 0) {
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) {
                    // resize may move the buffer, so dst is rebuilt from its offset. src and left
                    // already stand after the converted part, and the next round goes on from
                    // there.
                    size_t used = static_cast<size_t>(dst - out.data());
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    room = out.size() - used;
                    continue;
                }
                // Covers an invalid sequence and also one that the end of the input cuts short.
                return false;
            }
            // glibc counts characters it could only approximate as irreversible; treat
            // any as a failure so that text never changes silently.
            if (r != 0) return false;
        }
        // With no input, iconv writes whatever is needed to end the output in its initial state.
        size_t r = iconv(cd_, nullptr, nullptr, &dst, &room);
        if (r == static_cast<size_t>(-1)) return false;
        out.resize(static_cast<size_t>(dst - out.data()));
        return true;
    }

private:
    iconv_t cd_;
};

Iconv& GbkToWide() {
    // "WCHAR_T" is iconv's name for the platform's own wchar_t, so the bytes can be read as wide
    // characters without swapping.
    thread_local Iconv cd("WCHAR_T", "CP936");
    return cd;
}

Iconv& WideToGbk() {
    thread_local Iconv cd("CP936", "WCHAR_T");
    return cd;
}

bool Decode(UINT cp, const char* s, size_t n, std::wstring& out) {
    if (cp == CP_UTF8) return DecodeUtf8(s, n, out);
    if (!IsGbk(cp)) return false;
    // An embedded NUL is a character like any other here; iconv handles it.
    std::vector<char> buf;
    if (!GbkToWide().Run(s, n, buf)) return false;
    // The buffer counts bytes, the string characters: 8 bytes are 2 characters.
    out.assign(reinterpret_cast<const wchar_t*>(buf.data()), buf.size() / sizeof(wchar_t));
    return true;
}

bool Encode(UINT cp, const wchar_t* s, size_t n, std::string& out) {
    if (cp == CP_UTF8) return EncodeUtf8(s, n, out);
    if (!IsGbk(cp)) return false;
    std::vector<char> buf;
    // iconv measures its input in bytes, hence the multiplication.
    if (!WideToGbk().Run(reinterpret_cast<const char*>(s), n * sizeof(wchar_t), buf)) return false;
    out.assign(buf.data(), buf.size());
    return true;
}

bool ValidCodePage(UINT cp) { return cp == CP_UTF8 || IsGbk(cp); }

}  // namespace

UINT GetACP() { return CP_GBK; }

int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int cbMultiByte, wchar_t* dst,
                        int cchWideChar) {
    if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !dst) ||
        !ValidCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 means text ended by a NUL, and the NUL is converted and counted too: "ab"
    // with -1 returns 3, with 2 it returns 2 and no terminator is written.
    size_t n = cbMultiByte == -1 ? std::strlen(src) + 1 : static_cast<size_t>(cbMultiByte);
    std::wstring w;
    if (!Decode(codePage, src, n, w)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A zero size asks for the length needed. The text has been converted by now, so invalid input
    // fails this question as well.
    if (cchWideChar == 0) return static_cast<int>(w.size());
    // Checked before copying, so a buffer that is too small stays untouched.
    if (w.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, w.data(), w.size() * sizeof(wchar_t));
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t* src, int cchWideChar, char* dst,
                        int cbMultiByte, const char*, BOOL* lpUsedDefaultChar) {
    // No default character is ever put in: what the code page lacks fails the call below, so the
    // answer is FALSE in every case.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !dst) ||
        !ValidCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As in the other direction, -1 includes the terminator in the count.
    size_t n = cchWideChar == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(cchWideChar);
    std::string s;
    if (!Encode(codePage, src, n, s)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (cbMultiByte == 0) return static_cast<int>(s.size());
    if (s.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, s.data(), s.size());
    return static_cast<int>(s.size());
}

bool MultiByteToWide(UINT codePage, const std::string& in, std::wstring& out) {
    // Decoding goes into a local string, so out keeps its old text when the conversion fails.
    std::wstring w;
    if (!Decode(codePage, in.data(), in.size(), w)) return false;
    out.swap(w);
    return true;
}

// Cannot fail: each byte that starts no valid sequence becomes U+FFFD.
std::wstring Utf8ToWideLenient(const std::string& in) {
    std::wstring out;
    DecodeUtf8(in.data(), in.size(), out, true);
    return out;
}

bool WideToMultiByte(UINT codePage, const std::wstring& in, std::string& out) {
    std::string s;
    if (!Encode(codePage, in.data(), in.size(), s)) return false;
    out.swap(s);
    return true;
}

// Changes no locale; it only tells whether a name would be accepted. Null asks for the current
// name and gets a fixed one. An empty name, "C" and names ending in ".936" come back as the
// caller's own pointer; others give null.
const char* SetCrtLocale(const char* name) {
    if (!name) return "Chinese (Simplified)_China.936";
    size_t n = std::strlen(name);
    if (n == 0 || std::strcmp(name, "C") == 0 || (n >= 4 && std::strcmp(name + n - 4, ".936") == 0)) return name;
    return nullptr;
}

UINT GetCrtCodePage() { return CP_GBK; }

bool CrtToWide(const std::string& in, std::wstring& out) { return MultiByteToWide(GetCrtCodePage(), in, out); }

bool WideToCrt(const std::wstring& in, std::string& out) { return WideToMultiByte(GetCrtCodePage(), in, out); }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& c : text) c = LowerAscii(c);
    return text;
}

wchar_t FoldChar(wchar_t c) {
    // Created once, on first use, and kept for the life of the process. Naming the locale keeps
    // folding independent of what setlocale has set.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!loc) return LowerAscii(c);
    const auto lower = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
    // Only a capital and its own small letter are one name: the dotted capital I
    // and the Kelvin sign lower to i and k, whose capitals are I and K, and a
    // window class, a registry key or a control named with them is another one,
    // as on Windows.
    if (lower != c && static_cast<wchar_t>(towupper_l(static_cast<wint_t>(lower), loc)) != c) return c;
    return lower;
}

// Folds character by character, so the length stays the same and positions in the result match
// those in text.
std::wstring FoldCase(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = FoldChar(c);
    return out;
}

std::u16string WideToUtf16(const std::wstring& in) {
    std::u16string out;
    out.reserve(in.size());
    for (wchar_t wc : in) {
        char32_t c = static_cast<char32_t>(wc);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Splits the 20 bits left after the subtraction: U+1F600 leaves 0xF600, whose upper
            // ten bits give D83D and lower ten DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else if (c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
        } else {
            // A lone surrogate in the input passes through unchanged; only values above U+10FFFF
            // are replaced.
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring Utf16ToWide(const std::u16string& in) {
    std::wstring out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t u = in[i];
        // Needs a high half directly followed by a low one; the bounds check comes before in[i +
        // 1] is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // The reverse of the split in WideToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            out.push_back(static_cast<wchar_t>(c));
            // Steps over the low half, which would otherwise be taken for an unpaired one.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(L'\xFFFD');
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// Counts the units WideToUtf16 would produce without building them, so the two must agree on what
// takes two: "a" and U+1F600 together count 3.
size_t Utf16Length(const std::wstring& in) {
    size_t n = 0;
    for (wchar_t wc : in) n += (static_cast<char32_t>(wc) >= 0x10000 && static_cast<char32_t>(wc) <= 0x10FFFF) ? 2 : 1;
    return n;
}

// Replaces what cannot be drawn instead of failing, so each character of text yields at least one
// byte. offsets, when given, receives the byte position at which each character starts.
std::string ToDrawnUtf8(const std::wstring& text, std::vector<int>* offsets) {
    std::string out;
    out.reserve(text.size());
    if (offsets) offsets->clear();
    for (wchar_t wc : text) {
        if (offsets) offsets->push_back(static_cast<int>(out.size()));
        uint32_t c = static_cast<uint32_t>(wc);
        // The engine ends its text at a NUL and refuses the others outright.
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // One more entry for the end, so character i covers offsets[i] up to offsets[i + 1]. For "a",
    // U+00E9, U+20AC the list is 0, 1, 3, 6; for empty text it is a single 0.
    if (offsets) offsets->push_back(static_cast<int>(out.size()));
    return out;
}

}  // namespace win
