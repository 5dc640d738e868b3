#pragma once
// UTF-8 of wide text at this layer's wire boundary (URLs, header lines).
#include <string>

#include "platform/win32/text.h"

namespace winhttp {

inline std::string ToUtf8(const std::wstring& text) {
    std::string out;
    win::WideToMultiByte(win::CP_UTF8, text, out);
    return out;
}

inline std::wstring FromUtf8(const std::string& text) {
    std::wstring out;
    win::MultiByteToWide(win::CP_UTF8, text, out);
    return out;
}

}  // namespace winhttp
