// CAboutWnd (class "About", layout "151"): the product name, the version and a link
// to the maker's web site; dragged anywhere outside its button, closed by a right click.
// The ones still open when the program ends end with it (EndAll).
#pragma once

#include <string>

#include "ui/base_shadow_wnd.h"

class CApp;

// The maker's web site (scheme and host of the server kelo talks to), without a path.
std::wstring MakerSiteAddress(CApp* app);
// The version text the about window shows beside the product name.
std::wstring AboutVersionText();

class CAboutWnd : public CBaseShadowWnd {
public:
    CAboutWnd();
    void SetApp(CApp* app) { app_ = app; }

    const wchar_t* GetWindowClassName() const override { return L"About"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    // Each use of the tray command makes a new window that nothing refers to later: its
    // object ends with it.
    void OnFinalMessage(dui::HWND hwnd) override;

    // HTCAPTION over any point outside the buttons and fields, as the settings window.
    static dui::LRESULT CaptionHitTest(dui::CPaintManagerUI& manager, win::HWND hwnd, win::POINT screen);

    // Ends the calling thread's open about windows, with their shadows, at once.
    static void EndAll();

private:
    ~CAboutWnd() override;
    std::wstring layout_ = L"151";
    CApp* app_ = nullptr;
};
