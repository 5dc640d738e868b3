// Notification-area icons. The backend shows them; under the headless desktop
// tests list them and click them (the click posts the icon's callback message
// with wParam the icon id and lParam the mouse message, as the shell does).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace win {

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
constexpr UINT NIF_INFO = 0x10;

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};

// ADD fails when (hWnd, uID) is there already; MODIFY and DELETE fail when it is not.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

struct TrayIcon {
    HWND hwnd;
    UINT id;
    UINT callbackMessage;
    HICON icon;
    std::wstring tip;
};
std::vector<TrayIcon> TrayIcons();
// Posts the icon's callback message as a click with mouseMessage (WM_LBUTTONDOWN,
// WM_RBUTTONDOWN, WM_LBUTTONDBLCLK ...); false when there is no such icon.
bool ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage);

}  // namespace win
