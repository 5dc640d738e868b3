#include "installer/xml_wnd.h"

#include <atomic>

#include "platform/win32/messages.h"

namespace {

std::atomic<int> g_liveWindows{0};

}  // namespace

CXMLWnd::CXMLWnd(const std::wstring& layout) : CBaseShadowWnd(ShadowProgram::Installer) { SetLayout(layout); }

const wchar_t* CXMLWnd::GetWindowClassName() const { return className_.empty() ? L"XMLwnd" : className_.c_str(); }

void CXMLWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"closebtn") {
        QuitRun(context_, true);
    }
    dui::WindowImplBase::Notify(msg);
}

// The toolkit's rule is the installer's: size-box bands, then the caption
// rectangle, over which buttons, options, texts and edits stay clickable.
dui::LRESULT CXMLWnd::OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    return dui::WindowImplBase::OnNcHitTest(msg, wParam, lParam, bHandled);
}

void CXMLWnd::SetShadowImageForRoot(dui::CPaintManagerUI*, const wchar_t* rootName, CBaseShadowWnd* window) {
    CShadowWnd* shadow = window ? window->GetShadow() : nullptr;
    if (!shadow) return;
    if (rootName && std::wstring(rootName) == L"all")
        shadow->SetImage(L"res='149' restype='PNG' corner='12,12,12,12'");
    else
        shadow->SetImage(L"res='159' restype='PNG' corner='20,20,20,20'");
}

void CXMLWnd::PostClose() {
    if (GetHWND() && win::IsWindow(GetHWND())) win::PostMessageW(GetHWND(), win::WM_CLOSE, 1, 0);
}

WindowGroup* CXMLWnd::Group() const { return context_ ? context_->group : nullptr; }

void CXMLWnd::QuitRun(InstallContext* context, bool cancelled) {
    if (context) {
        if (context->quitting.exchange(true)) return;
        if (cancelled) context->cancelled = true;
    }
    win::PostQuitMessage(0);
}

int CXMLWnd::LiveWindows() { return g_liveWindows; }

dui::LRESULT CXMLWnd::OnCreate(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    ++g_liveWindows;
    return CBaseShadowWnd::OnCreate(msg, wParam, lParam, bHandled);
}

// A run whose last window went another way than through its buttons (closed
// from the taskbar, say) ends instead of leaving a process without windows.
void CXMLWnd::OnFinalMessage(dui::HWND hwnd) {
    CBaseShadowWnd::OnFinalMessage(hwnd);
    if (--g_liveWindows == 0) QuitRun(context_, true);
}
