// Window helpers: finding a top-level window by class, telling whether windows
// above cover a window, control sizes, file icons.
#pragma once

#include "platform/win32/gdi.h"

class CApp;

// Whether a top-level window without owner has exactly this class (the taskbar
// "Shell_TrayWnd" and the desktop "Progman" never count).
bool FindTopWindowByClass(const wchar_t* className);

// Whether the visible windows above hwnd in the z-order cover it: wholly (fully)
// or, without fully, in one rectangle of overlap. A null or child window is not covered.
bool IsWindowCovered(win::HWND hwnd, bool fully);

// The fixed height of the control or of its nearest ancestor that has one; else
// the height of the window's initial size. Written for any toolkit control type
// with GetFixedHeight, GetParent and GetManager()->GetInitSize().
template <class Control>
int GetControlHeight(Control* control) {
    for (Control* c = control; c; c = static_cast<Control*>(c->GetParent()))
        if (int h = c->GetFixedHeight()) return h;
    auto* manager = control ? control->GetManager() : nullptr;
    return manager ? static_cast<int>(manager->GetInitSize().cy) : 0;
}
template <class Control>
int GetControlWidth(Control* control) {
    for (Control* c = control; c; c = static_cast<Control*>(c->GetParent()))
        if (int w = c->GetFixedWidth()) return w;
    auto* manager = control ? control->GetManager() : nullptr;
    return manager ? static_cast<int>(manager->GetInitSize().cx) : 0;
}

// The icon of a file (a shortcut's target when path is a shortcut; placeholders
// expanded by app when given). icon and pathOut (MAX_PATH characters) may be null;
// the caller owns the icon. A path with "Program Files (x86)" that is missing is
// tried once more with "Program Files".
void GetFileIcon(CApp* app, const wchar_t* path, win::HICON* icon, wchar_t* pathOut);
