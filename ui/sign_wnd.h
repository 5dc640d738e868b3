// CSignWnd: the login form of the user account, of class "LoginFramWnd", layout
// "138". It lives embedded in the user panel (a host container is then set) and
// sends the account and the digest of the password through CApp::Login; the
// server's answers come back as messages posted to every registered window.
#pragma once

#include <string>

#include "ui/base_shadow_wnd.h"
#include "ui/form_keys.h"

namespace dui {
class CEditUI;
class CLabelUI;
}  // namespace dui

class CBoxWnd;
class CApp;

class CSignWnd : public CBaseShadowWnd {
public:
    CSignWnd(CBoxWnd* box, CApp* app);

    const wchar_t* GetWindowClassName() const override { return L"LoginFramWnd"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    void SetHost(dui::CControlUI* host) { host_ = host; }
    // The host's position with the top at 120 (host at the top) or 50 below the host's top.
    win::RECT GetEmbedRect() const;
    void ShowPrompt(const std::wstring& text);
    const std::wstring& GetAccount() const { return account_; }

private:
    ~CSignWnd() override = default;

    void Login();
    void OpenSitePage(const wchar_t* path);
    void MakeWritable(dui::CEditUI* edit);
    void FocusEdit(dui::CEditUI* edit);
    // A field's text as typed (its placeholder counts as nothing).
    static std::wstring Typed(dui::CEditUI* edit, const wchar_t* placeholder);

    std::wstring layout_ = L"138";
    CBoxWnd* box_;
    CApp* app_;
    std::wstring account_;
    dui::CControlUI* host_ = nullptr;
    dui::CEditUI* accountEdit_ = nullptr;
    dui::CEditUI* pwdEdit_ = nullptr;
    CFormKeys keys_;
    // The note was shown for these texts: it holds until one of them changes.
    std::wstring promptedAccount_, promptedPassword_;
};
