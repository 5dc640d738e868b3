// ConfirmWnd: the small window of the program's notices (one button) and
// yes-or-no questions (two), of class "ConfirmDlg", layout "133". It blocks
// nothing; a click on its confirm button posts UM_CONFIRM_OK with its confirm id
// to the window that owns the question, once, and only while that window exists.
// It deletes itself when its native window has ended; the ones still open when
// the program ends end with it (EndAll).
#pragma once

#include "ui/base_shadow_wnd.h"
#include "ui/form_keys.h"

namespace dui {
class CButtonUI;
class CLabelUI;
class CRichEditUI;
}  // namespace dui

class ConfirmWnd : public CBaseShadowWnd {
public:
    // mode: 1 or 4 a notice, anything else a question.
    ConfirmWnd(win::HWND owner, unsigned short mode);

    const wchar_t* GetWindowClassName() const override { return L"ConfirmDlg"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    void SetConfirmId(int id) { confirmId_ = id; }
    int GetConfirmId() const { return confirmId_; }
    void SetTexts(const wchar_t* caption, const wchar_t* text);
    // Centred on the work area of the nearest monitor.
    void CenterOnScreen();
    // The open, unanswered window asking owner the same (id, mode and texts); null when none.
    static ConfirmWnd* FindOpen(win::HWND owner, int id, unsigned short mode, const wchar_t* caption,
                                const wchar_t* text);
    // Brought over the other windows again, without taking the focus.
    void Raise();

    // Ends the calling thread's open notices and questions, with their shadows, at
    // once, without an answer: once the message loop has ended, nothing would
    // handle their posted closes, and their objects would never be freed.
    static void EndAll();

private:
    ~ConfirmWnd() override;

    std::wstring layout_ = L"133";
    win::HWND owner_;
    unsigned short mode_;
    int confirmId_ = 0;
    bool answered_ = false;
    std::wstring caption_, text_;
    dui::CRichEditUI* textArea_ = nullptr;
    dui::CLabelUI* captionLbl_ = nullptr;
    dui::CControlUI* confirm_ = nullptr;
    dui::CControlUI* cancel_ = nullptr;
    CFormKeys keys_;
};
