/*
 * Shows a popup near a requested point, reports to an owner control and frees itself at the end.
 * Creation places the window first and announces it afterwards, so entries removed later shrink a
 * window that already has its position. An item click, Escape or the loss of focus closes it; the
 * final window message then sends the last notification and deletes the object.
 */
#include "ui/menu_wnd.h"

#include "core/window_utils.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/win32/input.h"
#include "platform/win32/monitors.h"

namespace {

constexpr int kEntryHeight = 22;

}  // namespace

CMenuWnd::CMenuWnd(dui::CControlUI* owner, int x, int y) : owner_(owner), x_(x), y_(y) {}

void CMenuWnd::Tell(const wchar_t* what) {
    // Without an owner, or with one that has no manager, the notification is silently dropped.
    if (owner_ != nullptr && owner_->GetManager() != nullptr)
        owner_->GetManager()->SendNotify(owner_, what, 0, 0, false);
}

void CMenuWnd::InitWindow() {
    Place();
    Tell(L"menu_create");
}

win::RECT CMenuWnd::PlaceRect(int x, int y, int w, int h, const win::RECT& work) {
    win::RECT r{x - 2, y, x - 2 + w, y + h};
    // With a work area of 1920 by 1040 from 0,0, a 120 by 100 menu asked at 1900,1000 starts as
    // 1898..2018 by 1000..1100 and is pushed back to 1800..1920 by 940..1040.
    if (r.bottom > work.bottom) {
        if (h < work.bottom - work.top) {
            r.bottom = work.bottom;
            r.top = r.bottom - h;
        } else {
            r.top = 0;
            r.bottom = h;
        }
    }
    if (r.right > work.right) {
        if (w < work.right - work.left) {
            r.right = work.right;
            r.left = r.right - w;
        } else {
            r.left = 0;
            r.right = w;
        }
    }
    return r;
}

win::RECT CMenuWnd::ShrinkRect(const win::RECT& r, int y) {
    win::RECT out = r;
    // A top that differs from y means the menu was pushed up: asked at 1000 but standing at
    // 940..1040, it becomes 962..1040.
    if (r.top == y) out.bottom -= kEntryHeight;
    else out.top += kEntryHeight;
    return out;
}

void CMenuWnd::Place() {
    win::RECT now{};
    win::GetWindowRect(hwnd_, &now);
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(win::MonitorFromWindow(hwnd_, win::MONITOR_DEFAULTTOPRIMARY), &mi);
    const win::RECT r = PlaceRect(x_, y_, now.right - now.left, now.bottom - now.top, mi.rcWork);
    win::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      win::SWP_NOACTIVATE | win::SWP_NOZORDER);
}

void CMenuWnd::RemoveItem(dui::CControlUI* element) {
    if (element == nullptr || element->GetParent() == nullptr) return;
    dui::CControlUI* parent = element->GetParent();
    // Read before the removal, since the new fixed height is derived from the old one.
    const int parentHeight = GetControlHeight(parent);
    if (auto* container = static_cast<dui::CContainerUI*>(parent->GetInterface(L"Container")))
        container->Remove(element);
    parent->SetFixedHeight(parentHeight - kEntryHeight);
    win::RECT now{};
    win::GetWindowRect(hwnd_, &now);
    const win::RECT r = ShrinkRect(now, y_);
    win::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      win::SWP_NOACTIVATE | win::SWP_NOZORDER);
}

void CMenuWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType != L"itemclick") return;
    const std::wstring name = msg.pSender != nullptr ? std::wstring(msg.pSender->GetName()) : std::wstring();
    // The item's name doubles as the notification type; an item with another name just closes the
    // menu.
    if (name == L"menu_Modify" || name == L"menu_Delete" || name == L"menu_AddToList") Tell(name.c_str());
    Close(1);
}

dui::LRESULT CMenuWnd::OnKillFocus(dui::UINT, dui::WPARAM, dui::LPARAM, dui::BOOL& bHandled) {
    Close(1);
    bHandled = FALSE;
    return 0;
}

dui::LRESULT CMenuWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_KEYDOWN && wParam == win::VK_ESCAPE) {
        Close(1);  // without choosing
        return 0;
    }
    if (msg == win::WM_KILLFOCUS) {
        dui::BOOL handled = FALSE;
        OnKillFocus(msg, wParam, lParam, handled);
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

void CMenuWnd::OnFinalMessage(dui::HWND hwnd) {
    CBaseShadowWnd::OnFinalMessage(hwnd);
    // Must precede the delete, because Tell reads owner_ from this object. The menu therefore has
    // to be allocated with new.
    Tell(L"menu_destroy");
    delete this;
}
