/*
 * Keeps the list of notification-area icons and turns clicks on them into window messages.
 * Shell_NotifyIconW changes the list and then tells the backend, TrayIcons hands out a copy of it,
 * and ClickTrayIcon posts the message an icon was registered with. The list is guarded by
 * g_trayMutex, and an icon is found by window and id together.
 */
#include "platform/win32/tray.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "platform/win32/backend/backend.h"
#include "platform/win32/messages.h"

namespace win {

namespace {
std::mutex g_trayMutex;
std::vector<TrayIcon> g_icons;
}  // namespace

namespace {
BOOL ChangeIcons(DWORD message, NOTIFYICONDATAW* data) {
    std::lock_guard<std::mutex> lock(g_trayMutex);
    auto it = std::find_if(g_icons.begin(), g_icons.end(),
                           [&](const TrayIcon& t) { return t.hwnd == data->hWnd && t.id == data->uID; });
    // Fields whose flag is clear keep their value, so a NIM_MODIFY with only NIF_TIP leaves icon
    // and message alone.
    auto apply = [&](TrayIcon& t) {
        if (data->uFlags & NIF_MESSAGE) t.callbackMessage = data->uCallbackMessage;
        if (data->uFlags & NIF_ICON) t.icon = data->hIcon;
        // The length is capped at the array size, so a tip without a NUL is taken as 128
        // characters.
        if (data->uFlags & NIF_TIP) t.tip.assign(data->szTip, wcsnlen(data->szTip, 128));
    };
    switch (message) {
    case NIM_ADD: {
        if (it != g_icons.end() || !IsWindow(data->hWnd)) return FALSE;
        // Callback message 0 means none: until NIF_MESSAGE sets one, ClickTrayIcon returns false
        // for this icon.
        TrayIcon t{data->hWnd, data->uID, 0, nullptr, L""};
        apply(t);
        g_icons.push_back(t);
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == g_icons.end()) return FALSE;
        apply(*it);
        return TRUE;
    case NIM_DELETE:
        if (it == g_icons.end()) return FALSE;
        g_icons.erase(it);
        return TRUE;
    default: return FALSE;
    }
}
}  // namespace

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (!data) return FALSE;
    // The lock is released when this returns. TrayChanged must run without it, since a backend
    // that calls TrayIcons from there would otherwise lock the same mutex twice.
    const BOOL done = ChangeIcons(message, data);
    // The display shows the icons as they now are.
    if (done) backend::Current().TrayChanged();
    return done;
}

std::vector<TrayIcon> TrayIcons() {
    std::lock_guard<std::mutex> lock(g_trayMutex);
    // Icons of windows that are gone went with them.
    g_icons.erase(std::remove_if(g_icons.begin(), g_icons.end(), [](const TrayIcon& t) { return !IsWindow(t.hwnd); }),
                  g_icons.end());
    return g_icons;
}

bool ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
    TrayIcon icon{};
    {
        std::lock_guard<std::mutex> lock(g_trayMutex);
        auto it = std::find_if(g_icons.begin(), g_icons.end(), [&](const TrayIcon& t) { return t.hwnd == hwnd && t.id == id; });
        if (it == g_icons.end() || !it->callbackMessage) return false;
        // Copied so that the message is posted without the lock held.
        icon = *it;
    }
    return PostMessageW(icon.hwnd, icon.callbackMessage, icon.id, static_cast<LPARAM>(mouseMessage)) != FALSE;
}

}  // namespace win
