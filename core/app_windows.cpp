// The application's window list and its sender of the program's own messages.
#include "core/app.h"
#include "core/ui_hooks.h"

bool CApp::SendToWindows(int target, CApp* app, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (app == nullptr) return target != MSG_TARGET_MAIN;
    return SendToWindowList(target, app->GetMainHwnd(), app->windowList, message, wParam, lParam);
}

void CApp::RegisterWindow(win::HWND hwnd, dui::CWindowWnd* window) { windowList.Register(hwnd, window); }

void CApp::UnregisterWindow(win::HWND hwnd) { windowList.Unregister(hwnd); }

dui::CWindowWnd* CApp::FindWindowObject(win::HWND hwnd) { return windowList.Find(hwnd); }
