// The X11 backend: the window model shown on the X display named by DISPLAY.
#pragma once

#include "platform/win32/backend/backend.h"

namespace win {
namespace x11 {

// Connects and starts the event thread; null when the display cannot be opened.
backend::Backend* OpenBackend(backend::InputMethodOpen inputMethod = backend::InputMethodOpen::kAtOnce);

}  // namespace x11
}  // namespace win
