#include "core/string_utils.h"

#include <cstring>

#include "platform/win32/text.h"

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

std::wstring Utf8ToWideLenient(const std::string& text) { return win::Utf8ToWideLenient(text); }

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
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                p += 6;
                continue;
            }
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
        if (c >= 0xFF01 && c <= 0xFF5C) c = static_cast<wchar_t>(c - 0xFEE0);
    }
    return out;
}

void StripQuotes(std::wstring& text) {
    if (text.empty() || text[0] != L'"') return;
    size_t end = text.find(L'"', 1);
    text = text.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
}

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
