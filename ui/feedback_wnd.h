// CFeedbackWnd: the form in which the user writes a suggestion with a contact and
// sends it to the maker's server, of class "CFeedbackWnd", layout "143".
#pragma once

#include <string>

#include "ui/base_shadow_wnd.h"

class CApp;
class CBoxWnd;

class CFeedbackWnd : public CBaseShadowWnd {
public:
    CFeedbackWnd(CBoxWnd* box, CApp* app);

    const wchar_t* GetWindowClassName() const override { return L"CFeedbackWnd"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    void OnFinalMessage(dui::HWND hwnd) override;

private:
    ~CFeedbackWnd() override = default;

    void Send();
    void ShowPage(int page);
    void Hint(const wchar_t* text);

    std::wstring layout_ = L"143";
    CBoxWnd* box_;
    CApp* app_;
};
