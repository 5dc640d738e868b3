// What the window layer asks of a display backend. The window model (z-order,
// focus, queues, painting into surfaces) is the layer's own; a backend only shows
// it, tells the monitors, holds hot-key grabs and the clipboard. The headless
// desktop (backend/headless) is the default; backend/x11 shows it on an X display.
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
    // The tray icons changed (shell's Shell_NotifyIconW); a display shows them.
    virtual void TrayChanged() {}
    // Mouse capture began (a window) or ended (null): a display grabs the pointer.
    virtual void CaptureChanged(HWND) {}
    // The cursor shape (an IDC_ number) changed.
    virtual void CursorChanged(HCURSOR) {}
    // Where the pointer is now, as the display knows it (also over other programs'
    // windows); false when the backend keeps no pointer of its own, and the window
    // model's last input tells. Never called with a lock of the window model held.
    virtual bool CursorPos(POINT*) { return false; }
    // Moves the pointer there; false when the backend keeps no pointer of its own.
    // Never called with a lock of the window model held.
    virtual bool MoveCursor(POINT) { return false; }
    // Whether another program has the keyboard in a window of its own that the
    // user can see. A backend that cannot tell says so: a start then leaves the
    // keyboard where it is.
    virtual bool KeyboardWithAnotherProgram() { return true; }
    // Whether the user asked for this start through a launcher (which handed the
    // program a startup id); true once.
    virtual bool TakeStartRequest() { return false; }
    // A startup id for a program this one starts for the user, carrying the
    // display's time of the user's last input, so that what it shows may take the
    // keyboard; empty when the backend has none.
    virtual std::string StartupIdForChild() { return std::string(); }
    // The program is ending: a display hands its clipboard on and closes.
    virtual void Close() {}
};

// The backend in use (the headless desktop unless another was installed).
Backend& Current();
// Installs a backend (null restores the headless one); the caller keeps it alive.
void Install(Backend* backend);
// When a display opens the X input method: at once, or once the first windows
// show and the display is quiet (reading the locale's compose table takes long,
// and the first picture should not wait for it). A key pressed before then opens
// it at once, so no typing goes past it.
enum class InputMethodOpen { kAtOnce, kWhenIdle };
// Chooses the backend for a program: the X display named by DISPLAY when it
// opens, else the headless desktop. Tests never call it.
void OpenDisplay(InputMethodOpen inputMethod = InputMethodOpen::kAtOnce);
// The character type locale the input method speaks (the user's when it is UTF-8,
// else C.UTF-8), set once for the whole process. setlocale is not safe while
// another thread reads the locale: a program calls this before its first thread;
// opening a display calls it too, for a program that did not.
void SetInputLocale();
// Ends the display chosen by OpenDisplay (the headless desktop stays).
void CloseDisplay();

}  // namespace backend
}  // namespace win
