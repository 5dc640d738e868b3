/*
 * Asks whether to uninstall, then either starts the removal or ends the program. InitWindow puts
 * the pictures on the controls, Notify tells the two buttons apart, and StartUninstall passes what
 * the controls hold to a worker thread, along with the handle of a progress window. That window,
 * the worker's handle and the outcome belong to this object, so it must live on after its own
 * window has closed. The closing path depends on started_: once it is set, OnDestroy no longer
 * ends the message loop.
 */
#include "uninstaller/choice_wnd.h"

#include "core/string_utils.h"
#include "platform/toolkit/button.h"
#include "platform/toolkit/option.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "uninstaller/reports.h"
#include "uninstaller/uninstall_thread.h"

namespace uninstall {

namespace {

// A name missing from the layout is skipped. The focused picture is the normal one, so keyboard
// focus does not change the look.
void SetButtonImages(dui::CPaintManagerUI& pm, const wchar_t* name, const wchar_t* normal, const wchar_t* hot,
                     const wchar_t* pushed) {
    auto* button = static_cast<dui::CButtonUI*>(pm.FindControl(name));
    if (!button) return;
    button->SetNormalImage(normal);
    button->SetHotImage(hot);
    button->SetFocusedImage(normal);
    button->SetPushedImage(pushed);
}

}  // namespace

CUnInstallerChoiceWnd::CUnInstallerChoiceWnd() : CXMLWnd(L"102") {}

CUnInstallerChoiceWnd::~CUnInstallerChoiceWnd() {
    // Closing the handle does not stop the thread; it only gives up this object's reference to it.
    if (worker_) win::CloseHandle(worker_);
}

void CUnInstallerChoiceWnd::InitWindow() {
    SetButtonImages(m_PaintManager, L"uninstallBtn", L"res='103' restype='PNG'", L"res='105' restype='PNG'",
                    L"res='104' restype='PNG'");
    SetButtonImages(m_PaintManager, L"cancelBtn", L"res='109' restype='PNG'", L"res='110' restype='PNG'",
                    L"res='111' restype='PNG'");
    if (auto* check = static_cast<dui::CCheckBoxUI*>(m_PaintManager.FindControl(L"deleteChk"))) {
        check->SetNormalImage(L"res='107' restype='PNG'");
        check->SetSelectedImage(L"res='106' restype='PNG'");
    }
    if (dui::CControlUI* advice = m_PaintManager.FindControl(L"adviceLabel")) advice->SetToolTip(L"柯洛桌面K");
    CenterWindow();
}

void CUnInstallerChoiceWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender) {
        const std::wstring name = msg.pSender->GetName();
        if (name == L"uninstallBtn") {
            // Must come before Close: it reads the controls while they exist and sets started_,
            // which OnDestroy checks.
            StartUninstall();
            Close(1);
        } else if (name == L"cancelBtn") {
            std::wstring suggestion;
            if (dui::CControlUI* reason = m_PaintManager.FindControl(L"reasonRdt")) suggestion = reason->GetText();
            // A suggestion of spaces alone becomes empty here and is not sent.
            TrimSpaces(suggestion);
            if (!suggestion.empty()) {
                static uninstall::FeedbackComm feedback;
                std::wstring contact;
                dui::CStdPtrArray params;
                // The contact goes first and stays empty, as this window passes none; the
                // suggestion is second.
                params.Add(&contact);
                params.Add(&suggestion);
                uninstall::SendFeedback(&params, &feedback);
            }
            Close(1);
            win::PostQuitMessage(0);
        }
    }
    CXMLWnd::Notify(msg);
}

dui::LRESULT CUnInstallerChoiceWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    // A right click on the non-client area leaves like the cancel button, but without sending the
    // suggestion.
    if (msg == win::WM_NCRBUTTONDOWN) {
        Close(1);
        win::PostQuitMessage(0);
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CUnInstallerChoiceWnd::OnDestroy(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                              dui::BOOL& bHandled) {
    if (!started_) win::PostQuitMessage(0);
    return CBaseShadowWnd::OnDestroy(msg, wParam, lParam, bHandled);
}

void CUnInstallerChoiceWnd::StartUninstall() {
    // A second call must not replace the progress window or start a second worker.
    if (started_) return;
    progress_ = std::make_unique<CUninstallerProgressWnd>();
    progress_->Create(0x10CF0000, 0x80, win::CW_USEDEFAULT);
    progress_->CenterWindow();
    started_ = true;

    auto* param = new UninstallThreadParam;
    // The progress window is created first because the worker needs its handle.
    param->progressWindow = progress_->GetHWND();
    param->outcome = outcome_;
    if (dui::CControlUI* reason = m_PaintManager.FindControl(L"reasonRdt")) param->reason = reason->GetText();
    if (auto* check = static_cast<dui::CCheckBoxUI*>(m_PaintManager.FindControl(L"deleteChk")))
        param->deleteUserData = check->GetCheck();
    // Created suspended, so worker_ is already set when the thread begins to run.
    worker_ = win::CreateThread(nullptr, 0, &UninstallThreadProc, param, win::CREATE_SUSPENDED, nullptr);
    if (!worker_) {
        // No thread took the parameter block, so it is freed here.
        delete param;
    } else {
        win::ResumeThread(worker_);
    }
    progress_->ShowWindow(true, false);
}

}  // namespace uninstall
