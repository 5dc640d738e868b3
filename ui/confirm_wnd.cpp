#include "ui/confirm_wnd.h"

#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/win32/monitors.h"
#include "ui/box_wnd.h"
#include "ui/field_looks.h"
#include "ui/live_windows.h"

namespace {

}  // namespace

ConfirmWnd::ConfirmWnd(win::HWND owner, unsigned short mode) : owner_(owner), mode_(mode) {
    LiveWindows<ConfirmWnd>::Add(this);
}

ConfirmWnd::~ConfirmWnd() { LiveWindows<ConfirmWnd>::Remove(this); }

void ConfirmWnd::EndAll() { LiveWindows<ConfirmWnd>::EndAll(); }

void ConfirmWnd::InitWindow() {
    textArea_ = static_cast<dui::CRichEditUI*>(m_PaintManager.FindControl(L"textArea"));
    confirm_ = m_PaintManager.FindControl(L"confirm");
    cancel_ = m_PaintManager.FindControl(L"cancel");
    if (dui::CControlUI* c = m_PaintManager.FindControl(L"captionLbl"))
        captionLbl_ = static_cast<dui::CLabelUI*>(c->GetInterface(L"Label"));
    if ((mode_ == 1 || mode_ == 4) && confirm_ != nullptr) {
        dui::CControlUI* band = confirm_->GetParent();
        const int pw = GetControlWidth(band), cw = GetControlWidth(confirm_), ch = GetControlHeight(confirm_);
        confirm_->SetPos({(pw - cw) / 2, 0, (pw + cw) / 2, ch});
        if (cancel_ != nullptr) cancel_->SetVisible(false);
    }
    keys_.Init(&m_PaintManager, {L"confirm", L"cancel"}, L"cancel");
    // Above all normal windows, without taking the focus from the active one.
    win::SetWindowPos(hwnd_, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

void ConfirmWnd::SetTexts(const wchar_t* caption, const wchar_t* text) {
    caption_ = caption != nullptr ? caption : L"";
    text_ = text != nullptr ? text : L"";
    if (text != nullptr && textArea_ != nullptr) textArea_->SetText(text);
    if (caption != nullptr && captionLbl_ != nullptr) captionLbl_->SetText(caption);
}

void ConfirmWnd::CenterOnScreen() {
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    win::MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    win::GetMonitorInfoW(win::MonitorFromWindow(nullptr, win::MONITOR_DEFAULTTONEAREST), &mi);
    const long x = mi.rcWork.right * 50 / 100 - (r.right - r.left) / 2;
    const long y = mi.rcWork.bottom * 50 / 100 - (r.bottom - r.top) / 2;
    win::SetWindowPos(hwnd_, nullptr, x, y, -1, -1, win::SWP_NOACTIVATE | win::SWP_NOZORDER | win::SWP_NOSIZE);
}

ConfirmWnd* ConfirmWnd::FindOpen(win::HWND owner, int id, unsigned short mode, const wchar_t* caption,
                                 const wchar_t* text) {
    for (ConfirmWnd* c : LiveWindows<ConfirmWnd>::All())
        if (!c->answered_ && win::IsWindow(c->hwnd_) && c->owner_ == owner && c->confirmId_ == id &&
            c->mode_ == mode && c->caption_ == (caption != nullptr ? caption : L"") &&
            c->text_ == (text != nullptr ? text : L""))
            return c;
    return nullptr;
}

void ConfirmWnd::Raise() {
    win::SetWindowPos(hwnd_, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    ShowWindow(true, false);
}

void ConfirmWnd::Notify(dui::TNotifyUI& msg) {
    if (keys_.OnNotify(msg)) return;
    if (msg.sType != L"click" || msg.pSender == nullptr) return;
    if (msg.pSender == confirm_) {
        // The owner may have ended while the question was open (a settings window or
        // panel that closed): the answer goes only to a window that is still there,
        // and only once however often the button is pressed before the close.
        if (!answered_ && owner_ != nullptr && win::IsWindow(owner_))
            win::PostMessageW(owner_, UM_CONFIRM_OK, 0, static_cast<win::LPARAM>(confirmId_));
        answered_ = true;
        Close(1);
    } else if (msg.pSender == cancel_ || msg.pSender->GetName() == L"clsBtn") {
        answered_ = true;
        Close(1);
    }
}

dui::LRESULT ConfirmWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_ACTIVATE || msg == win::WM_ACTIVATEAPP || msg == win::WM_NCACTIVATE ||
        msg == win::WM_LBUTTONDOWN)
        win::PostMessageW(hwnd_, win::WM_MOVE, 0, 0);
    if (msg == win::WM_KEYDOWN && keys_.OnKeyDown(wParam)) return 0;
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT ConfirmWnd::OnNcHitTest(dui::UINT, dui::WPARAM, dui::LPARAM lParam, dui::BOOL& bHandled) {
    bHandled = TRUE;
    return CaptionBandHitTest(hwnd_, m_PaintManager, lParam);
}

void ConfirmWnd::OnFinalMessage(dui::HWND hwnd) {
    CBaseShadowWnd::OnFinalMessage(hwnd);
    delete this;
}

// ---- the box's notices and questions ------------------------------------------------

void CBoxWnd::ShowConfirm(win::HWND owner, int confirmId, const wchar_t* caption, unsigned mode,
                          const wchar_t* text) {
    // The same question asked again while it is still open (three queries for sites
    // to keep, say) is that one question, brought forward, not a pile of copies.
    if (ConfirmWnd* open = ConfirmWnd::FindOpen(owner, confirmId, static_cast<unsigned short>(mode), caption, text)) {
        open->Raise();
        return;
    }
    auto* confirm = new ConfirmWnd(owner, static_cast<unsigned short>(mode));
    // Made hidden (the dialog style without WS_VISIBLE), so that only the showing below,
    // which does not activate, brings it up: a visible new window would take the focus.
    // A window that ended while it was made has deleted itself in its final step.
    if (confirm->Create(nullptr, L"确认", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0) == nullptr) return;
    confirm->SetConfirmId(confirmId);
    confirm->SetTexts(caption, text);
    confirm->CenterOnScreen();
    confirm->ShowWindow(true, false);
}

void CBoxWnd::ShowConfirm(int confirmId, const std::wstring& caption, unsigned mode, const std::wstring& text) {
    ShowConfirm(hwnd_, confirmId, caption.c_str(), mode, text.c_str());
}
