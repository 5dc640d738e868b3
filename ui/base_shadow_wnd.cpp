#include "ui/base_shadow_wnd.h"

#include "platform/win32/windows.h"

CBaseShadowWnd::CBaseShadowWnd() : CBaseShadowWnd(CShadowWnd::GetProgram()) {}

CBaseShadowWnd::CBaseShadowWnd(ShadowProgram program) : program_(program) {}

CBaseShadowWnd::~CBaseShadowWnd() = default;

CShadowWnd* CBaseShadowWnd::GetShadow() const {
    // The shadow deletes itself when its window ends; its handle tells whether it is still there.
    return (shadow_ && shadowHwnd_ && win::IsWindow(shadowHwnd_)) ? shadow_ : nullptr;
}

dui::HWND CBaseShadowWnd::Create(dui::HWND parent, const wchar_t* title, dui::DWORD style, dui::DWORD exStyle, int x,
                                 int y, int cx, int cy) {
    if (program_ == ShadowProgram::Kelo) shadowImage_ = kKeloShadowImage;
    shadow_ = new CShadowWnd(program_);
    if (program_ == ShadowProgram::Uninstaller && !shadowImage_.empty()) shadow_->SetImage(shadowImage_);
    // The shadow takes no text: it never holds the keyboard, also not when it is shown.
    shadowHwnd_ = shadow_->dui::CWindowWnd::Create(nullptr, L"", win::WS_POPUP | win::WS_VISIBLE | win::WS_CLIPSIBLINGS,
                                                   win::WS_EX_LAYERED | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE, x, y, cx,
                                                   cy);
    if (!shadowHwnd_) {
        delete shadow_;
        shadow_ = nullptr;
    }
    dui::HWND hwnd = dui::CWindowWnd::Create(parent, title, style, exStyle, x, y, cx, cy);
    if (!hwnd) {
        // A shadow without its window would stay on the screen for nothing.
        CloseShadow();
        return nullptr;
    }
    if (CShadowWnd* shadow = GetShadow()) shadow->SetOwnerHwnd(hwnd);
    return hwnd;
}

dui::HWND CBaseShadowWnd::Create(const wchar_t* title, dui::DWORD exStyle) {
    return Create(nullptr, title, 0x100, exStyle, win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                  win::CW_USEDEFAULT);
}

dui::HWND CBaseShadowWnd::Create(dui::DWORD style, dui::DWORD exStyle, int x) {
    return Create(nullptr, L"卸载程序", style, exStyle, x, win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT);
}

void CBaseShadowWnd::PlaceShadow() {
    CShadowWnd* shadow = GetShadow();
    if (!shadow) return;
    dui::RECT rc{};
    win::GetWindowRect(hwnd_, &rc);
    shadow->MoveAround(rc, program_ == ShadowProgram::Kelo ? shadowImage_.c_str() : nullptr);
}

void CBaseShadowWnd::CloseShadow() {
    if (CShadowWnd* shadow = GetShadow()) shadow->Close(1);
}

void CBaseShadowWnd::DropShadow() {
    if (CShadowWnd* shadow = GetShadow()) {
        win::ShowWindow(shadow->GetHWND(), win::SW_HIDE);
        shadow->Close(1);
    }
    // The shadow object deletes itself with its window.
    shadow_ = nullptr;
    shadowHwnd_ = nullptr;
}

void CBaseShadowWnd::EndNow() {
    // The shadow first: a window of another program than kelo only posts its shadow a
    // close as it ends, which may never be handled.
    if (CShadowWnd* shadow = GetShadow()) win::DestroyWindow(shadow->GetHWND());
    win::DestroyWindow(hwnd_);
}

void CBaseShadowWnd::EndNow(win::HWND hwnd) {
    if (!win::IsWindow(hwnd)) return;
    auto* object = reinterpret_cast<dui::CWindowWnd*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
    if (auto* window = dynamic_cast<CBaseShadowWnd*>(object)) window->EndNow();
}

void CBaseShadowWnd::ShowWindow(bool show, bool takeFocus) {
    if (CShadowWnd* shadow = GetShadow()) {
        dui::RECT rc{};
        win::GetWindowRect(hwnd_, &rc);
        shadow->MoveAround(rc, nullptr);
        shadow->SetShown();
        shadow->Redraw();
        win::ShowWindow(shadow->GetHWND(), show ? win::SW_SHOWNOACTIVATE : win::SW_HIDE);
    }
    dui::WindowImplBase::ShowWindow(show, takeFocus);
}

void CBaseShadowWnd::ShowShadow(const wchar_t* image) {
    if (program_ == ShadowProgram::Uninstaller) return;
    dui::RECT rc{};
    win::GetWindowRect(hwnd_, &rc);
    if (program_ == ShadowProgram::Kelo && image) shadowImage_ = image;
    CShadowWnd* shadow = GetShadow();
    if (!shadow) return;
    if (program_ == ShadowProgram::Installer) {
        shadow->MoveAround(rc, nullptr);
        shadow->SetShown();
        shadow->Redraw();
        win::ShowWindow(shadow->GetHWND(), win::SW_SHOWNOACTIVATE);
        return;
    }
    shadow->SetShown();
    shadow->Redraw();
    win::ShowWindow(shadow->GetHWND(), win::SW_SHOWNOACTIVATE);
    shadow->MoveAround(rc, shadowImage_.c_str());
}

void CBaseShadowWnd::SetShadowImage(const wchar_t* image) {
    if (program_ == ShadowProgram::Uninstaller) {
        // Kept for Create, which hands it to the new shadow.
        shadowImage_ = image ? image : L"";
        return;
    }
    if (program_ != ShadowProgram::Kelo) return;
    CShadowWnd* shadow = GetShadow();
    if (!shadow || !win::IsWindowVisible(shadow->GetHWND())) return;
    if (image) {
        shadowImage_ = image;
        PlaceShadow();
    } else {
        shadow->Redraw();
        win::ShowWindow(shadow->GetHWND(), win::SW_HIDE);
    }
}

void CBaseShadowWnd::RedrawShadow() {
    if (CShadowWnd* shadow = GetShadow()) shadow->Redraw();
}

void CBaseShadowWnd::SetOpacity(int percent) {
    int alpha = percent * 255 / 100;
    if (CShadowWnd* shadow = GetShadow()) {
        shadow->SetAlpha(alpha);
        shadow->Redraw();
        shadow->GetPaintManager().SetTransparent(alpha);
    }
    m_PaintManager.SetTransparent(alpha);
}

dui::LRESULT CBaseShadowWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
        case win::WM_MOVE:
        case win::WM_SETFOCUS:
            PlaceShadow();
            return 0;
        case win::WM_KILLFOCUS: {
            CShadowWnd* shadow = GetShadow();
            if (shadow && reinterpret_cast<dui::HWND>(wParam) == shadow->GetHWND()) {
                // Focus lost to the own shadow comes straight back.
                dui::WindowImplBase::HandleMessage(msg, wParam, lParam);
                win::SetFocus(hwnd_);
            }
            return 0;
        }
        case win::WM_WINDOWPOSCHANGED:
            if (program_ != ShadowProgram::Kelo) RedrawShadow();
            break;
        default:
            break;
    }
    return dui::WindowImplBase::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CBaseShadowWnd::OnSize(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    PlaceShadow();
    return dui::WindowImplBase::OnSize(msg, wParam, lParam, bHandled);
}

dui::LRESULT CBaseShadowWnd::OnClose(dui::UINT, dui::WPARAM, dui::LPARAM, dui::BOOL& bHandled) {
    CloseShadow();
    bHandled = FALSE;
    return 0;
}

dui::LRESULT CBaseShadowWnd::OnDestroy(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    // Not the window's own OnClose (a memo deleting its record): that runs once, on WM_CLOSE.
    // The shadow ends at once: a window also ends with the window that owns it, or after
    // the loop (a session's end), when a posted close would never be handled.
    if (program_ == ShadowProgram::Kelo) {
        if (CShadowWnd* shadow = GetShadow()) win::DestroyWindow(shadow->GetHWND());
        bHandled = FALSE;
        return 0;
    }
    return dui::WindowImplBase::OnDestroy(msg, wParam, lParam, bHandled);
}

void CBaseShadowWnd::PassCaptionMouseMove(dui::LPARAM lParam) {
    win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::ScreenToClient(GetHWND(), &pt);
    dui::LRESULT ignored = 0;
    m_PaintManager.MessageHandler(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(pt.x, pt.y), ignored);
}
