#pragma once
// CInvatationWnd: the small box in which the user types an invitation code,
// stored in pxy.zq for kelo's next start.
#include "ui/base_shadow_wnd.h"

class CInvatationWnd : public CBaseShadowWnd {
public:
    CInvatationWnd();

    const wchar_t* GetWindowClassName() const override { return L"Invitation"; }
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;

    // Writes the typed code and closes; a missing code or the placeholder is refused.
    bool Confirm();
};
