#pragma once
// Escaping of URL parts that the layer sends: blanks, control characters and
// anything outside ASCII become %XX of their UTF-8 bytes; what is already
// escaped, and every other printable character, stays as it is.
#include <string>

namespace winhttp {

std::wstring EscapeUnsafeUrlCharacters(const std::wstring& text);

// A whole URL with what follows its host (path, query, fragment) escaped as
// above; the scheme and host stay as they are.
std::wstring EscapeUrlAfterHost(const std::wstring& url);

}  // namespace winhttp
