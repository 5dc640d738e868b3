#pragma once
// Colour texts of layouts and code: "#AARRGGBB", "#RRGGBB" and bare hex such
// as "FF6CE26C". Colours are 0xAARRGGBB values throughout the toolkit.
#include <cstdint>
#include <string>

namespace dui {

// Parses a colour text; returns false (leaving *out alone) when it is not hex.
// Six digits mean an opaque colour.
bool ParseColour(const std::wstring& text, uint32_t* out);

// Same, with 0 for a text that is not a colour.
uint32_t ColourFromText(const std::wstring& text);

}  // namespace dui
