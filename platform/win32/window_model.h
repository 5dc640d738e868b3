// Internal: the window objects and thread queues behind windows.h, messages.h,
// input.h and gdi.h. One lock (WindowsLock) guards the window table and the
// z-order; each queue has its own lock, taken after WindowsLock when both are
// needed. Window procedures are never called with either lock held.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"

namespace win {
namespace detail {

struct WindowClass {
    std::wstring name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct Window {
    std::uintptr_t id = 0;
    std::shared_ptr<WindowClass> cls;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR controlId = 0;
    HWND parent = nullptr;  // WS_CHILD windows
    HWND owner = nullptr;   // owned top-level windows
    RECT rect{};            // screen coordinates for top-level windows, parent client for children
    RECT restoreRect{};
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool enabled = true;
    bool topmost = false;
    DWORD threadId = 0;
    std::vector<HWND> children;  // top of the z-order first
    bool destroying = false;
    // Painting.
    bool invalid = false;
    RECT invalidRect{};
    bool erase = false;
    // Between BeginPaint and EndPaint; set once the first EndPaint came. A display
    // shows a window's picture only when it is whole.
    bool painting = false;
    bool painted = false;
    // The surface that window DCs draw into: premultiplied BGRA, top row first.
    std::vector<std::uint32_t> surface;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    // Layered windows show their last UpdateLayeredWindow picture, or the surface
    // with constant alpha after SetLayeredWindowAttributes; nothing before either.
    bool layeredShown = false;
    bool layeredPerPixel = false;
    BYTE constantAlpha = 255;
    // Window region for hit-testing, as rectangles in window coordinates (empty: none).
    std::vector<RECT> region;
    bool hasRegion = false;
    // A window of another process found by FindWindowW.
    bool remote = false;
    int remotePid = 0;
    std::uintptr_t remoteId = 0;
};

struct SentMessage;

// Raw input waiting in a thread's queue; turned into messages when retrieved.
struct InputEvent {
    enum Kind { Key, Char, Mouse } kind = Key;
    HWND target = nullptr;
    UINT message = 0;  // WM_KEYDOWN..., WM_CHAR, or the client mouse message
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    POINT pt{};        // screen position (mouse)
    DWORD time = 0;
    WPARAM mouseKeys = 0;  // MK_* as they were when the event happened
    // The whole key state as the event left it: what GetKeyState answers on the
    // thread once it has read the event.
    std::array<BYTE, 256> keys{};
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    std::uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    int invalidWindows = 0;
    int timerVersion = 0;
    bool alive = true;
    int sendDepth = 0;  // inside the handling of a message sent by another thread
    // Wakes the queue's waiters.
    void Notify();
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

// A wait with no time limit: a plain condition wait on the real clock, a clock
// waiter on a manual one (so tests can see the thread idle).
template <class Pred>
void WaitNoLimit(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Pred pred) {
    if (!CurrentClock().IsManual())
        cv.wait(lock, pred);
    else
        ClockWait(lock, cv, pred);
}

std::mutex& WindowsLock();
// Window by handle (also destroyed-but-listed windows are gone: null). Lock held.
Window* FindWindowLocked(HWND hwnd);
std::shared_ptr<Window> FindWindowShared(HWND hwnd);
HWND HandleOf(const Window& w);
// Top-level windows, top of the z-order first. Lock held.
std::vector<HWND>& TopLevelOrderLocked();
// A display stacked these top-level windows so, top first (a window manager
// restacked them): they take that order among themselves in the list, each
// within its band (topmost or not), the rest keeping their places. Nothing is
// sent: the windows already show so. Lock held.
void FollowDisplayOrderLocked(const std::vector<HWND>& shown);
// Window rectangle in screen coordinates. Lock held.
RECT ScreenRectLocked(const Window& w);
// Whether the window and all its parents are visible. Lock held.
bool ReallyVisibleLocked(const Window& w);
HWND RootLocked(HWND hwnd);

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId, bool create);
std::shared_ptr<ThreadQueue> CurrentQueue();

// Calls the window procedure on this thread (no locks held). 0 for a dead window.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Input for the thread owning ev.target.
void QueueInput(const InputEvent& ev);
// Turns raw input into the message the thread sees (hit-testing, activation,
// double clicks); false when the event is eaten. Runs on the owning thread.
bool CookInput(const InputEvent& ev, MSG* out);
// Waits for the next raw mouse event of this thread (handling sends meanwhile);
// false when none is queued and the left button is up. Used by the move loop.
bool NextMouseInput(InputEvent* ev);

BOOL SetWindowPosImpl(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, WPARAM sizeType);
// Window under a screen point that takes the mouse (deepest visible child). Lock held.
HWND WindowAtLocked(POINT pt);
// The same within the top-level window a display delivered the mouse to: the
// display knows what shows there (other programs' windows too, stacked by a window
// manager). Null when the point is outside it (a grab delivered it); a place where
// it lets the mouse through is looked up as WindowAtLocked does. Lock held.
HWND WindowAtInLocked(HWND top, POINT pt);
// Retires the windows of an ending thread without messages (as at process exit).
void DestroyThreadWindows(DWORD threadId);
// SetActiveWindow for a click: WM_ACTIVATE carries WA_CLICKACTIVE.
HWND ActivateByClick(HWND hwnd);

// Marks the window as needing paint (lock held).
void InvalidateLocked(Window& w, const RECT* rect, bool erase);
void ValidateLocked(Window& w);

// Input state (input.cpp).
// hotKeys false: a display that watches hot keys itself delivers the key only.
void InjectKey(UINT vk, bool down, bool hotKeys = true);
// A display's grab saw a registered combination: its window gets WM_HOTKEY.
void FireHotKey(UINT modifiers, UINT vk, bool repeat);
// The pointer left every window of ours: a tracked window gets WM_MOUSELEAVE.
void MouseLeftAll();
void InjectChar(wchar_t ch);
// The keys a display says are held now (virtual keys; the rest are up) and whether
// Caps Lock is lit: the key state follows, as it does where the system owns the
// keyboard, also for presses and releases that went to other programs (a window
// manager that kept the keyboard until Alt was released). No message is sent.
void FollowHeldKeys(const std::vector<UINT>& held, bool capsLit);
// The modifiers (MOD_*) a key or button event says were held as it came, and
// whether Caps Lock was lit (none: the event does not tell): Shift, Ctrl, Alt and
// the Windows keys follow them.
void FollowModifiers(UINT modifiers, std::optional<bool> capsLit);
// delivered: the top-level window the display gave the event to (null: the one
// of the model's order under pt).
void InjectMouse(UINT message, POINT pt, int wheelDelta, HWND delivered = nullptr);
// Where the last mouse input (or SetCursorPos) put the pointer: the place a
// message records, with no question to the display.
POINT LastCursorPos();
// The character a key gives with the current modifier state; 0 for none.
wchar_t CharForKey(UINT vk);
wchar_t CharForKeyState(UINT vk, bool shift, bool ctrl, bool caps);
// WM_QUIT for another thread, after what was posted to it before.
void PostQuitToThread(DWORD threadId, int exitCode);
bool IsButtonDown(UINT vk);
void ForgetWindowInput(HWND hwnd);
// The system's move (HTCAPTION) or sizing (HTLEFT..HTBOTTOMRIGHT) loop.
void RunMoveLoop(HWND hwnd, POINT start, LRESULT hit);

// Timers and hot keys of a window being destroyed.
void KillWindowTimers(HWND hwnd, DWORD threadId);

// Backend notification that the window's picture or place changed.
void NotifyChanged(HWND hwnd);
void NotifyDestroyed(HWND hwnd);

}  // namespace detail
}  // namespace win
