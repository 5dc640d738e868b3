// What the harnesses share: the input bytes as the texts the parsers take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/text.h"

namespace kelo_fuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as wide text: UTF-8, each broken sequence one U+FFFD.
inline std::wstring Wide(const uint8_t* data, size_t size) { return win::Utf8ToWideLenient(Bytes(data, size)); }

}  // namespace kelo_fuzz
