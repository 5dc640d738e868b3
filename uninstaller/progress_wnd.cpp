/*
 * Shows how far the removal has got and, at its end, a button that quits the program. The worker's
 * posted messages arrive in HandleMessage, which moves the bar or stores the end text and sets
 * done_. The pages are not switched there: a toolkit timer started in InitWindow ticks every 500
 * ms, and Notify swaps the bar for the end button on the first tick that finds done_ set.
 */
#include "uninstaller/progress_wnd.h"

#include <cwchar>
#include <memory>

#include "platform/toolkit/button.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/progress.h"
#include "platform/win32/messages.h"

namespace uninstall {

namespace {

// Notify picks the two pages under unloadCtn by position, so updateFrame must stay first and
// endCtn second. The bar's max of 300 has to match kUninstallProgressMax.
const wchar_t kProgressLayout[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="388,38" roundcorner="8,8">
  <Font name="微软雅黑" size="16"/>
  <Font name="隶书" size="25"/>
  <VerticalLayout name="unloadCtn" bkcolor="#FFFFFFFF">
    <VerticalLayout name="updateFrame">
      <Progress name="progress" float="true" pos="0,0,388,38" min="0" max="300" value="0" foreimage="res='112' restype='PNG' corner='6,6,6,6'"/>
      <HorizontalLayout float="true" pos="300,0,388,40" inset="0,7,8,0">
        <Label name="percentLbl" text="0%" align="right" valign="vcenter" textcolor="#FF606060" font="0"/>
      </HorizontalLayout>
      <Label name="textLbl" visible="false"/>
    </VerticalLayout>
    <VerticalLayout name="endCtn" visible="false">
      <Button name="endLbl" height="38" font="0" normalimage="res='116' restype='PNG' corner='12,12,12,12' dest='94,10,294,32'" hotimage="res='117' restype='PNG' corner='13,13,13,13' source='11,11,401,51'"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

}  // namespace

// layout_ holds the XML text itself, and GetSkinFile returns that text rather than the name of a
// file.
CUninstallerProgressWnd::CUninstallerProgressWnd() : layout_(kProgressLayout) {
    SetShadowImage(L"res='113' restype='PNG' corner='10,10,10,10'");
}

void CUninstallerProgressWnd::InitWindow() {
    progress_ = static_cast<dui::CProgressUI*>(m_PaintManager.FindControl(L"progress"));
    percent_ = static_cast<dui::CLabelUI*>(m_PaintManager.FindControl(L"percentLbl"));
    // The timer hangs on the bar, so without that control no tick comes and the end button is
    // never shown.
    if (progress_) m_PaintManager.SetTimer(progress_, TIMER_UNINSTALL_PROGRESS, 500);
}

void CUninstallerProgressWnd::SetProgress(int value) {
    if (value < 0) value = 0;
    if (progress_) progress_->SetValue(value);
    // Room for four characters and the terminator, enough for "100%". Three steps make one
    // percent, rounded down: 150 gives "50%" and 299 gives "99%".
    wchar_t text[5] = {};
    std::swprintf(text, 5, L"%d%%", value / 3);
    if (percent_) percent_->SetText(text);
}

void CUninstallerProgressWnd::SetComplete() {
    if (progress_) progress_->SetValue(kUninstallProgressMax);
    if (percent_) percent_->SetText(L"100%");
}

void CUninstallerProgressWnd::Notify(dui::TNotifyUI& msg) {
    // The timer is not stopped after the swap, so this branch runs again on each later tick and
    // has to be repeatable.
    if (msg.sType == L"timer" && msg.wParam == TIMER_UNINSTALL_PROGRESS && done_) {
        if (auto* pages = static_cast<dui::CContainerUI*>(m_PaintManager.FindControl(L"unloadCtn"))) {
            if (dui::CControlUI* bar = pages->GetItemAt(0)) bar->SetVisible(false);
            if (dui::CControlUI* end = pages->GetItemAt(1)) end->SetVisible(true);
        }
        auto* button = static_cast<dui::CButtonUI*>(m_PaintManager.FindControl(L"endLbl"));
        // Comparing the texts makes the restyling happen once: on the next tick the button already
        // carries endText_. With an empty endText_ the picture stays.
        if (button && !endText_.empty() && button->GetText() != endText_.c_str()) {
            // The picture says the removal is complete: a bar that is not gets words.
            button->SetNormalImage(L"");
            button->SetHotImage(L"");
            button->SetTextColor(0xFFC04040);
            button->SetText(endText_.c_str());
            button->SetToolTip(endText_.c_str());
        }
    } else if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"endLbl") {
        win::PostQuitMessage(0);
    }
    dui::WindowImplBase::Notify(msg);
}

dui::LRESULT CUninstallerProgressWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == UM_UNINSTALL_PROGRESS) {
        const int value = static_cast<int>(wParam);
        // Values of 300 and above all end as a full bar, so SetProgress gets at most 299 from
        // here.
        if (value >= kUninstallProgressMax)
            SetComplete();
        else
            SetProgress(value);
        return 0;
    }
    if (msg == UM_UNINSTALL_DONE) {
        // The message hands over the string, and the unique_ptr frees it on return; SetEndText
        // keeps a copy. A null lParam leaves the end text as it was.
        std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
        if (text) SetEndText(*text);
        // Set after the text, because done_ is what lets the timer branch read it.
        SetDone();
        return 0;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CUninstallerProgressWnd::OnDestroy(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                                dui::BOOL& bHandled) {
    win::PostQuitMessage(0);
    return CBaseShadowWnd::OnDestroy(msg, wParam, lParam, bHandled);
}

}  // namespace uninstall
