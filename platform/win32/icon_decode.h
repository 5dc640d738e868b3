// Internal: icons from the bytes of scalable (SVG) and X pixmap (XPM) pictures.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/gdi.h"

namespace win {

// The largest side of a decoded icon, as for PNG icons.
constexpr int kMaxIconSide = 1024;

// An SVG document drawn into size x size pixels (its aspect kept, centred). It
// is read from memory with no file of its own, so none of its references to
// other files or addresses is followed; only data: pictures inside it are drawn.
// Null with the reason in refusal when the document is damaged.
HICON CreateIconFromSvgData(const void* data, size_t bytes, int size, std::wstring* refusal);

// An XPM picture at its own size; null with the reason in refusal when it is
// damaged, larger than kMaxIconSide or names a colour the display does not know.
HICON CreateIconFromXpmData(const void* data, size_t bytes, std::wstring* refusal);

}  // namespace win
