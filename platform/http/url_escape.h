#pragma once
// Escaping of URL parts that the layer sends: blanks, control characters and
// anything outside ASCII become %XX of their UTF-8 bytes; what is already
// escaped, and every other printable character, stays as it is.
#include <string>

namespace winhttp {

std::wstring EscapeUnsafeUrlCharacters(const std::wstring& text);

}  // namespace winhttp
