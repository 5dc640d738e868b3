/*
 * Ties a native window to a C++ object through the window's GWLP_USERDATA slot. Create passes the
 * object as the creation parameter; WndProc stores it at WM_NCCREATE and from then on gives
 * messages to the virtual HandleMessage, whose base version ends in oldWndProc_. Subclass is the
 * other way in: it puts ControlProc in place of an existing window's procedure and keeps the
 * former one in oldWndProc_. Both procedures clear the slot and hwnd_ at WM_NCDESTROY before they
 * call OnFinalMessage, so an override may delete the object there.
 */
#include "platform/toolkit/window_wnd.h"

#include "platform/toolkit/paint_manager.h"
#include "platform/win32/error.h"
#include "platform/win32/gdi.h"
#include "platform/win32/monitors.h"

namespace dui {

// Starting with DefWindowProcW lets HandleMessage and the WM_NCDESTROY branch call through
// oldWndProc_ even when Subclass never ran.
CWindowWnd::CWindowWnd() : oldWndProc_(win::DefWindowProcW) {}

CWindowWnd::~CWindowWnd() {
    // A window that outlives its object must not call into it any more.
    if (hwnd_ && win::IsWindow(hwnd_)) win::SetWindowLongPtrW(hwnd_, win::GWLP_USERDATA, 0);
}

const wchar_t* CWindowWnd::GetSuperClassName() const { return nullptr; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

bool CWindowWnd::RegisterWindowClass() {
    win::WNDCLASSEXW existing{};
    // Classes are shared by name: a later window of the same class uses the first registration,
    // with the style it was given then.
    if (win::GetClassInfoExW(CPaintManagerUI::GetInstance(), GetWindowClassName(), &existing)) return true;
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = GetClassStyle();
    wc.lpfnWndProc = WndProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.lpszClassName = GetWindowClassName();
    // Another thread can register the name between the lookup above and this call, so that error
    // counts as success.
    return win::RegisterClassExW(&wc) != 0 || win::GetLastError() == 1410;  // already registered
}

bool CWindowWnd::RegisterSuperclass() {
    // Only the toolkit's own classes exist here: a superclass is a plain class.
    return RegisterWindowClass();
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT rc,
                        win::HMENU menu) {
    // Edges become a size: {100, 50, 500, 350} asks for a window of 400 by 300 at 100, 50.
    return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        win::HMENU menu) {
    if (GetSuperClassName() && !RegisterSuperclass()) return nullptr;
    if (!GetSuperClassName() && !RegisterWindowClass()) return nullptr;
    // WndProc sets hwnd_ during this call, so handlers run with a valid handle before it returns.
    // The assignment also leaves null in hwnd_ when creation fails.
    hwnd_ = win::CreateWindowExW(exStyle, GetWindowClassName(), name ? name : L"", style, x, y, cx, cy, parent, menu,
                                 CPaintManagerUI::GetInstance(), this);
    return hwnd_;
}

HWND CWindowWnd::CreateDuiWindow(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle) {
    return Create(parent, name, style, exStyle, 0, 0, 0, 0, nullptr);
}

HWND CWindowWnd::Subclass(HWND hwnd) {
    if (!win::IsWindow(hwnd)) return nullptr;
    // Read before the next line replaces it; HandleMessage forwards to this procedure, and
    // Unsubclass puts it back.
    oldWndProc_ = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtrW(hwnd, win::GWLP_WNDPROC));
    win::SetWindowLongPtrW(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(ControlProc));
    win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    subclassed_ = true;
    hwnd_ = hwnd;
    return hwnd_;
}

void CWindowWnd::Unsubclass() {
    if (!subclassed_ || !win::IsWindow(hwnd_)) return;
    win::SetWindowLongPtrW(hwnd_, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(oldWndProc_));
    subclassed_ = false;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!win::IsWindow(hwnd_)) return;
    win::ShowWindow(hwnd_, show ? (takeFocus ? win::SW_SHOWNORMAL : win::SW_SHOWNOACTIVATE) : win::SW_HIDE);
}

// Answers the wParam of the last WM_CLOSE that WndProc saw: Close(IDCANCEL) gives 2. The object
// must outlive the loop, because modalResult_ is read after the window is gone.
UINT CWindowWnd::ShowModal() {
    if (!win::IsWindow(hwnd_)) return 0;
    HWND owner = win::GetWindow(hwnd_, win::GW_OWNER);
    win::ShowWindow(hwnd_, win::SW_SHOWNORMAL);
    if (owner) win::EnableWindow(owner, FALSE);
    win::MSG msg{};
    // WM_NCDESTROY clears hwnd_ while a message is being dispatched, so the loop tests a copy of
    // the handle.
    HWND self = hwnd_;
    while (win::IsWindow(self) && win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
    if (owner) {
        win::EnableWindow(owner, TRUE);
        win::SetFocus(owner);
    }
    // This loop has consumed the WM_QUIT; posting it again lets the loop outside end too, with the
    // same exit code.
    if (msg.message == win::WM_QUIT) win::PostQuitMessage(static_cast<int>(msg.wParam));
    return modalResult_;
}

void CWindowWnd::Close(UINT ret) {
    if (!win::IsWindow(hwnd_)) return;
    // Posted rather than sent, so a handler of this window can call Close and still return before
    // the window goes.
    win::PostMessageW(hwnd_, win::WM_CLOSE, static_cast<WPARAM>(ret), 0);
}

void CWindowWnd::CenterWindow() {
    if (!win::IsWindow(hwnd_)) return;
    RECT rc{};
    win::GetWindowRect(hwnd_, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HWND owner = win::GetWindow(hwnd_, win::GW_OWNER);
    // A child is centred over its parent instead of an owner.
    if (win::GetWindowLongPtrW(hwnd_, win::GWL_STYLE) & win::WS_CHILD) owner = win::GetParent(hwnd_);
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(win::MonitorFromWindow(hwnd_, win::MONITOR_DEFAULTTONEAREST), &mi);
    RECT area = mi.rcWork;
    RECT center = area;
    // A hidden or minimized owner gives no useful place, so the work area stays the reference.
    if (owner && win::IsWindowVisible(owner) && !win::IsIconic(owner)) win::GetWindowRect(owner, &center);
    // An owner from 100 to 900 and a width of 400 give 500 - 200 = 300.
    int x = (center.left + center.right) / 2 - w / 2;
    int y = (center.top + center.bottom) / 2 - h / 2;
    // Stay inside the work area.
    if (x < area.left) x = area.left;
    else if (x + w > area.right) x = area.right - w;
    // With a work area from 0 to 1040 and a height of 300, a y of 900 would end at 1200 and is
    // moved up to 740.
    if (y < area.top) y = area.top;
    else if (y + h > area.bottom) y = area.bottom - h;
    // SetWindowPos takes a child's position in its parent's client coordinates, while everything
    // above is in screen coordinates.
    if (win::GetWindowLongPtrW(hwnd_, win::GWL_STYLE) & win::WS_CHILD) {
        POINT p{x, y};
        win::ScreenToClient(win::GetParent(hwnd_), &p);
        x = p.x;
        y = p.y;
    }
    win::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) {
    if (!win::IsWindow(hwnd_)) return;
    win::HICON icon = win::LoadIconW(CPaintManagerUI::GetInstance(), win::MAKEINTRESOURCEW(resourceId));
    if (!icon) return;
    win::SendMessageW(hwnd_, win::WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    win::SendMessageW(hwnd_, win::WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return win::SendMessageW(hwnd_, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return win::PostMessageW(hwnd_, msg, wParam, lParam);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    RECT rc{};
    // A client rectangle starts at 0, 0, so right and bottom are its width and height; -1 keeps
    // the current value of that side.
    if (!win::GetClientRect(hwnd_, &rc)) return;
    if (cx != -1) rc.right = cx;
    if (cy != -1) rc.bottom = cy;
    win::SetWindowPos(hwnd_, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                      win::SWP_NOZORDER | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
}

// The end of the chain for overrides: what they leave unhandled must come here to reach the
// default or the subclassed procedure.
LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return win::CallWindowProcW(oldWndProc_, hwnd_, msg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (msg == win::WM_NCCREATE) {
        auto* cs = reinterpret_cast<win::CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        if (self) {
            // Set before HandleMessage gets this same message, because its base version passes
            // hwnd_ on.
            self->hwnd_ = hwnd;
            win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<CWindowWnd*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
        if (msg == win::WM_NCDESTROY && self) {
            // The last message skips HandleMessage, so overrides do not see it. The result is kept
            // in a local because the object may be gone after OnFinalMessage.
            LRESULT r = win::CallWindowProcW(self->oldWndProc_, hwnd, msg, wParam, lParam);
            win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, 0);
            // Must come before hwnd_ is cleared, since Unsubclass needs the handle to put the
            // procedure back.
            if (self->subclassed_) self->Unsubclass();
            self->hwnd_ = nullptr;
            self->OnFinalMessage(hwnd);
            return r;
        }
    }
    if (self) {
        // Stored before the handler runs, since the handler may destroy the window and so end
        // ShowModal.
        if (msg == win::WM_CLOSE) self->modalResult_ = static_cast<UINT>(wParam);
        return self->HandleMessage(msg, wParam, lParam);
    }
    // Messages that arrive before WM_NCCREATE, or after the slot was cleared, have no object and
    // get the default treatment.
    return win::DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CWindowWnd*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
    if (!self) return win::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == win::WM_NCDESTROY) {
        LRESULT r = win::CallWindowProcW(self->oldWndProc_, hwnd, msg, wParam, lParam);
        win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, 0);
        // Only the flag is reset here; the window is ending, so its procedure is not put back.
        self->subclassed_ = false;
        self->hwnd_ = nullptr;
        self->OnFinalMessage(hwnd);
        return r;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

}  // namespace dui
