// Internal: picture files of programs' icons, decoded once and kept.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/gdi.h"

namespace win {

// The largest icon file read; the icons programs install stay far below it.
constexpr std::uint64_t kMaxIconFileBytes = 4 * 1024 * 1024;

// A new icon of the picture file at path for a picture of size pixels: a PNG or
// an XPM at its own size, an SVG (.svg, .svgz) drawn at size x size. Each file
// is read through the bounded reader and decoded once per size; it is decoded
// again only once it changed. Null when the file is missing; null and reported
// (refusals.h), once, when it is too large, not a regular file or damaged.
HICON LoadIconFile(const std::string& path, int size);

}  // namespace win
