#include "platform/win32/backend/x11/x11_display.h"

namespace win {
namespace x11 {

void Display::SyncTray() {}
bool Display::HandleTrayEvent(XEvent&) { return false; }

}  // namespace x11
}  // namespace win
