#pragma once
// CXMLWnd: the base of the installer's windows: a shadowed layout window whose
// layout is an XML resource number or an inline document, which knows the run's
// context, and whose "closebtn" ends the run as cancelled.
#include <string>

#include "installer/install_context.h"
#include "ui/base_shadow_wnd.h"

// Sent by the choice panel (wParam 1) and the path bar (wParam 2) to the ready
// bar when they moved, with their own handle in lParam.
constexpr dui::UINT UM_PANEL_MOVED = win::WM_USER + 200;

class CXMLWnd : public CBaseShadowWnd {
public:
    explicit CXMLWnd(const std::wstring& layout);

    const wchar_t* GetWindowClassName() const override;
    void Notify(dui::TNotifyUI& msg) override;
    void OnFinalMessage(dui::HWND hwnd) override;
    dui::LRESULT OnCreate(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    // The frame of the 388x194 panels for the root "all", the bars' frame otherwise.
    void SetShadowImageForRoot(dui::CPaintManagerUI* manager, const wchar_t* rootName, CBaseShadowWnd* window);

    void SetContext(InstallContext* context) { context_ = context; }
    InstallContext* Context() const { return context_; }
    void SetPartner(CXMLWnd* partner) { partner_ = partner; }
    CXMLWnd* Partner() const { return partner_; }
    // Posts WM_CLOSE (wParam 1) while the native window exists.
    void PostClose();

    // Ends the message loop; cancelled unless the run had finished.
    static void QuitRun(InstallContext* context, bool cancelled);
    // Installer windows whose native window exists.
    static int LiveWindows();

protected:
    void SetClassName(const wchar_t* name) { className_ = name; }
    WindowGroup* Group() const;

private:
    CXMLWnd* partner_ = nullptr;
    std::wstring className_;
    InstallContext* context_ = nullptr;
};
