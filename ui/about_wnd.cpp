/*
 * Runs the about window from registration to self-deletion. The constructor and destructor keep a
 * per-class list of live windows, which EndAll walks. Hit testing reports most of the layout as
 * caption, so dragging and the right click arrive as non-client messages, while buttons still get
 * client clicks that reach Notify.
 */
#include "ui/about_wnd.h"


#include "core/app.h"
#include "core/settings.h"
#include "platform/toolkit/label.h"
#include "platform/win32/shell.h"
#include "platform/win32/text.h"
#include "ui/live_windows.h"

namespace {

const wchar_t kVersion[] = L"0.8.1.1051";
const wchar_t kEdition[] = L"K";

}  // namespace

CAboutWnd::CAboutWnd() { LiveWindows<CAboutWnd>::Add(this); }

CAboutWnd::~CAboutWnd() { LiveWindows<CAboutWnd>::Remove(this); }

void CAboutWnd::EndAll() { LiveWindows<CAboutWnd>::EndAll(); }

std::wstring MakerSiteAddress(CApp* app) {
    std::wstring base = app != nullptr && app->settings ? app->settings->serverBaseUrl : std::wstring();
    if (base.empty()) base = L"https://www.tarnel.com";
    const size_t scheme = base.find(L"://");
    const size_t path = base.find(L'/', scheme == std::wstring::npos ? 0 : scheme + 3);
    return path == std::wstring::npos ? base : base.substr(0, path);
}

std::wstring AboutVersionText() { return std::wstring(kVersion) + L" " + kEdition; }

void CAboutWnd::InitWindow() {
    if (auto* label = static_cast<dui::CLabelUI*>(m_PaintManager.FindControl(L"aboutLabel")))
        label->SetText(AboutVersionText());
    CenterWindow();
}

void CAboutWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType != L"click" || msg.pSender == nullptr || msg.pSender->GetName() != L"doWeb") return;
    const std::wstring site = MakerSiteAddress(app_);
    // The browser is the file opened and the site its argument.
    const std::wstring browser = app_ != nullptr ? app_->GetDefaultBrowser() : std::wstring();
    win::ShellExecuteW(nullptr, L"open", browser.c_str(), site.c_str(), nullptr, win::SW_SHOWNORMAL);
}

dui::LRESULT CAboutWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    // A double click on the caption is swallowed here, since default handling could maximize the
    // window.
    if (msg == win::WM_NCRBUTTONUP) Close(1);
    else if (msg == win::WM_NCLBUTTONDBLCLK) return 0;
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CAboutWnd::CaptionHitTest(dui::CPaintManagerUI& manager, win::HWND hwnd, win::POINT screen) {
    // Hit-test messages carry screen coordinates, but the layout is searched in client ones.
    win::ScreenToClient(hwnd, &screen);
    dui::CControlUI* control = manager.FindControl(screen);
    if (control == nullptr) return win::HTCLIENT;
    // The class is case-folded, so names added below must be lower case.
    const std::wstring cls = win::FoldCase(control->GetClass());
    for (const wchar_t* own : {L"buttonui", L"optionui", L"textui", L"editui", L"comboboxui", L"checkboxui"})
        if (cls == own) return win::HTCLIENT;
    return win::HTCAPTION;
}

dui::LRESULT CAboutWnd::OnNcHitTest(dui::UINT, dui::WPARAM, dui::LPARAM lParam, dui::BOOL& bHandled) {
    bHandled = TRUE;
    return CaptionHitTest(m_PaintManager, hwnd_, {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)});
}

void CAboutWnd::OnFinalMessage(dui::HWND hwnd) {
    // The base goes first, as the object is gone after the delete; the window must therefore come
    // from new.
    CBaseShadowWnd::OnFinalMessage(hwnd);
    delete this;
}
