/*
 * Takes an invitation code from the user and stores it through WriteProxyFile. The edit starts
 * disabled with a grey placeholder, and a click on it makes it ready for typing. The confirm
 * button and the return key both lead to Confirm, which closes the box only after the code was
 * written.
 */
#include "installer/invitation_wnd.h"

#include "installer/proxy_file.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/edit.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/regions.h"

namespace {

// The edit's text has to equal kInvitationPlaceholder: HandleMessage compares against that
// constant to decide whether to clear the field.
const wchar_t kLayout[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,40" roundcorner="8,8" caption="0,0,0,50">
  <Font name="微软雅黑" size="14"/>
  <HorizontalLayout bkcolor="#FFFFFFFF">
    <Edit name="codeEdt" text="输入邀请码" font="0" enabled="false" width="114" height="26" padding="26,6,0,0" textcolor="#FF999999" bordersize="1" bordercolor="#FFD0D8E0" textpadding="4,0,0,0"/>
    <Button name="confirm" width="30" height="20" text="确认" textcolor="#ffffffff" padding="15,10,0,0"/>
  </HorizontalLayout>
</Window>)";

}  // namespace

CInvatationWnd::CInvatationWnd() : CBaseShadowWnd(ShadowProgram::Installer) { SetLayout(kLayout); }

void CInvatationWnd::InitWindow() {
    if (CShadowWnd* shadow = GetShadow()) shadow->SetImage(L"res='159' restype='PNG' corner='20,20,20,20'");
    CenterWindow();
    if (auto* b = static_cast<dui::CButtonUI*>(m_PaintManager.FindControl(L"confirm"))) {
        b->SetNormalImage(L"res='151' restype='PNG'");
        b->SetHotImage(L"res='153' restype='PNG'");
        b->SetPushedImage(L"res='152' restype='PNG'");
        b->ApplyAttributeList(L"hottextcolor=\"#ff333333\"");
    }
}

dui::LRESULT CInvatationWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_LBUTTONDOWN) {
        auto* edit = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"codeEdt"));
        const win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
        // The mouse position and the control's rectangle are both in client coordinates, so they
        // can be compared directly.
        if (edit && win::PtInRect(&edit->GetPos(), pt)) {
            // Only the placeholder goes: a code already typed stays.
            if (!edit->IsEnabled() || edit->GetText() == kInvitationPlaceholder) {
                if (edit->GetText() == kInvitationPlaceholder) edit->SetText(L"");
                edit->SetTextColor(0xff333333);
            }
            // Done before the base class gets the same click below, so that it already finds the
            // edit enabled.
            edit->SetEnabled(true);
        }
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

// Both refusals leave the box open with its text, so the user can correct the code or try again. A
// missing edit counts as an empty code.
bool CInvatationWnd::Confirm() {
    auto* edit = m_PaintManager.FindControl(L"codeEdt");
    const std::wstring code = edit ? edit->GetText() : std::wstring();
    if (!IsUsableInvitationCode(code)) {
        win::MessageBoxW(GetHWND(), L"请输入邀请码", L"提示", win::MB_OK);
        return false;
    }
    if (!WriteProxyFile(code.c_str())) {
        win::MessageBoxW(GetHWND(), L"邀请码保存失败", L"错误", win::MB_OK);
        return false;
    }
    win::ShowWindow(GetHWND(), win::SW_HIDE);
    // Posted, not sent, because Confirm runs inside the window's own Notify; the window is hidden
    // at once and closes when the message is handled.
    win::PostMessageW(GetHWND(), win::WM_CLOSE, 1, 0);
    return true;
}

void CInvatationWnd::Notify(dui::TNotifyUI& msg) {
    if ((msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"confirm") || msg.sType == L"return")
        Confirm();
}

// Calls WindowImplBase directly and so passes over the hit test of CBaseShadowWnd.
dui::LRESULT CInvatationWnd::OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    return dui::WindowImplBase::OnNcHitTest(msg, wParam, lParam, bHandled);
}
