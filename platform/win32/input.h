// Keyboard and mouse: virtual keys, key state, capture, cursor, hot keys. Input
// itself comes from the backend (the headless desktop injects it in tests) and
// reaches the focus window's or the mouse window's thread as input messages.
#pragma once

#include "platform/win32/windows.h"

namespace win {

// Virtual keys.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;  // ` and ~
constexpr UINT VK_PROCESSKEY = 0xE5;

// Key state: bit 15 set while the key is down, bit 0 toggled by each press.
short GetKeyState(int vk);
short GetAsyncKeyState(int vk);

// Mouse capture: all mouse input goes to the capture window until released.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// At a program's start: whether its first window may take the keyboard, because
// the user asked for this start or nobody's window has the keyboard. A program the
// user types in keeps it. The user's request counts for one start only.
bool StartMayTakeKeyboard();
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
inline LPWSTR const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline LPWSTR const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline LPWSTR const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline LPWSTR const IDC_HAND = MAKEINTRESOURCEW(32649);
inline LPWSTR const IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline LPWSTR const IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline LPWSTR const IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline LPWSTR const IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline LPWSTR const IDC_SIZENS = MAKEINTRESOURCEW(32645);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

UINT GetDoubleClickTime();
// How long the caret stays shown, then hidden, while it blinks.
UINT GetCaretBlinkTime();

// Mouse tracking: with TME_LEAVE the window gets one WM_MOUSELEAVE when the mouse
// leaves it (for another window or a child of its own).
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// Hot keys.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
constexpr UINT MOD_NOREPEAT = 0x4000;
// The window must belong to the calling thread. Fails (ERROR_HOTKEY_ALREADY_REGISTERED)
// when another window, here or in another process of this user, holds the
// combination, or when the window already uses the id. MOD_ALT with vk 0 is Alt
// pressed alone: one WM_HOTKEY per press of Alt (its key repeats give none).
// WM_HOTKEY: wParam the id, lParam MAKELPARAM(modifiers, vk).
constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);

}  // namespace win
