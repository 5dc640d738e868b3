// CFeedbackWnd: the form in which the user writes a suggestion with a contact and
// sends it to the maker's server, of class "CFeedbackWnd", layout "143".
#pragma once

#include <string>

#include "ui/base_shadow_wnd.h"
#include "ui/form_keys.h"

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
    // The fields as typed (a placeholder counts as nothing).
    std::wstring Typed(const wchar_t* name);

    std::wstring layout_ = L"143";
    CFormKeys keys_;
    // The fields when the note was shown: the note holds until one of them changes.
    std::wstring hintedContact_, hintedText_;
    CBoxWnd* box_;
    CApp* app_;
};
