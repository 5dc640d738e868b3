// CMenuWnd (class "TrayMenu", layout "137"): the user panel's small fixed menu of a
// row (modify, take into use, delete). It does no work itself: it tells its owner
// control what was chosen, and that it was made and has ended, as notifications.
#pragma once

#include <string>

#include "ui/base_shadow_wnd.h"

class CMenuWnd : public CBaseShadowWnd {
public:
    CMenuWnd(dui::CControlUI* owner, int x, int y);

    const wchar_t* GetWindowClassName() const override { return L"TrayMenu"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnKillFocus(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    // Placed at the asked point less 2 pixels, kept inside the work area.
    void Place();
    // Takes one entry out before the menu is shown; the menu becomes one row lower.
    void RemoveItem(dui::CControlUI* element);

    // The rectangle for a menu of w × h asked at (x, y) on that work area.
    static win::RECT PlaceRect(int x, int y, int w, int h, const win::RECT& work);
    // The rectangle after one entry went: shrunk at the bottom while the top is still
    // at the asked y, else at the top (the bottom edge stays).
    static win::RECT ShrinkRect(const win::RECT& r, int y);

private:
    ~CMenuWnd() override = default;
    void Tell(const wchar_t* what);

    std::wstring layout_ = L"137";
    dui::CControlUI* owner_;
    int x_;
    int y_;
};
