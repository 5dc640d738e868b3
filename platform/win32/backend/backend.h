// What the window layer asks of a display backend. The window model (z-order,
// focus, queues, painting into surfaces) is the layer's own; a backend only shows
// it, tells the monitors, holds hot-key grabs and the clipboard. The headless
// desktop (backend/headless) is the default; an X11 backend can fit the same calls.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace win {
namespace backend {

struct MonitorDesc {
    RECT monitor;
    RECT work;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The monitors, the primary first; never empty.
    virtual std::vector<MonitorDesc> Monitors() = 0;
    // A window's place, visibility, z-order or picture changed / it is gone.
    virtual void WindowChanged(HWND hwnd) = 0;
    virtual void WindowDestroyed(HWND hwnd) = 0;
    // A global grab of a key combination; false when something outside this
    // process holds it.
    virtual bool GrabHotKey(UINT modifiers, UINT vk) = 0;
    virtual void UngrabHotKey(UINT modifiers, UINT vk) = 0;
    virtual void SetClipboardText(const std::wstring& text) = 0;
    virtual bool GetClipboardText(std::wstring* text) = 0;
};

// The backend in use (the headless desktop unless another was installed).
Backend& Current();
// Installs a backend (null restores the headless one); the caller keeps it alive.
void Install(Backend* backend);

}  // namespace backend
}  // namespace win
