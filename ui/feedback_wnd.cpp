/*
 * Runs the feedback form: it checks the two fields, hands them to the app and reacts to the result
 * message. Send switches to page 1 before the app gets the texts, and UM_FEEDBACK_RESULT brings
 * page 0 back if sending failed. Placeholders are real text in the fields, so reads have to tell
 * them apart from typed input. The window is registered with the app while it is in use and must
 * be unregistered before the object goes.
 */
#include "ui/feedback_wnd.h"

#include "core/app.h"
#include "core/window_messages.h"
#include "platform/toolkit/layouts.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/toolkit/label.h"
#include "ui/box_wnd.h"
#include "ui/contact_check.h"
#include "ui/field_looks.h"

namespace {

const wchar_t kContactPlaceholder[] = L"手机/邮箱/QQ(无验证信息)";
const wchar_t kTextPlaceholder[] = L"请输入您的建议或反馈！";
constexpr dui::DWORD kPlaceholderColour = 0xFFACA9A7;
constexpr dui::DWORD kTypedColour = 0xFF000000;

// Null means the control has no placeholder, and Notify relies on that to leave other controls
// alone.
const wchar_t* PlaceholderOf(const std::wstring& name) {
    if (name == L"contactEdt") return kContactPlaceholder;
    if (name == L"feedbackRedt") return kTextPlaceholder;
    return nullptr;
}

}  // namespace

CFeedbackWnd::CFeedbackWnd(CBoxWnd* box, CApp* app) : box_(box), app_(app) {}

void CFeedbackWnd::InitWindow() {
    if (app_ != nullptr) app_->RegisterWindow(hwnd_, this);
    // The second page's button of the same name stands for the first's.
    keys_.Init(&m_PaintManager, {L"feedbackRedt", L"contactEdt", L"enterBtn", L"cancelBtn"}, L"cancelBtn");
}

void CFeedbackWnd::ShowPage(int page) {
    if (auto* pages = static_cast<dui::CTabLayoutUI*>(m_PaintManager.FindControl(L"feedCtn"))) pages->SelectItem(page);
}

std::wstring CFeedbackWnd::Typed(const wchar_t* name) {
    dui::CControlUI* field = m_PaintManager.FindControl(name);
    const std::wstring text = field != nullptr ? std::wstring(field->GetText()) : std::wstring();
    const wchar_t* placeholder = PlaceholderOf(name);
    // A user who types exactly the placeholder's words is also treated as having typed nothing.
    return placeholder != nullptr && text == placeholder ? std::wstring() : text;
}

void CFeedbackWnd::Hint(const wchar_t* text) {
    // Taken before the note is shown, so that Notify can compare later text with what the note was
    // about.
    hintedContact_ = Typed(L"contactEdt");
    hintedText_ = Typed(L"feedbackRedt");
    if (dui::CControlUI* hint = m_PaintManager.FindControl(L"hintLbl")) {
        hint->SetVisible(true);
        hint->SetText(text);
    }
}

void CFeedbackWnd::Send() {
    dui::CControlUI* contactEdt = m_PaintManager.FindControl(L"contactEdt");
    dui::CControlUI* textEdt = m_PaintManager.FindControl(L"feedbackRedt");
    if (contactEdt == nullptr || textEdt == nullptr) return;
    // Clears the note of an earlier try. The checks below stop at the first failure, so a
    // malformed contact with an empty text gets the note about the text.
    Hint(L"");
    const std::wstring contact = contactEdt->GetText();
    if (contact.empty() || contact == kContactPlaceholder) return Hint(L"请输入联系方式");
    const std::wstring text = textEdt->GetText();
    if (text.empty() || text == kTextPlaceholder) return Hint(L"请输入您宝贵的问题和建议");
    if (!IsValidContact(contact)) return Hint(L"请输入正确电话号码，QQ，电子邮箱");
    // The page changes before the send, so a failure result that calls ShowPage(0) cannot be
    // undone by this line.
    ShowPage(1);
    if (app_ != nullptr) app_->SendFeedback(contact, text);
}

void CFeedbackWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.pSender == nullptr || keys_.OnNotify(msg)) return;
    const std::wstring name = msg.pSender->GetName();
    const wchar_t* placeholder = PlaceholderOf(name);
    if (msg.sType == L"setfocus" || msg.sType == L"editsetfocus") {
        if (placeholder != nullptr && msg.pSender->GetText() == placeholder) {
            SetFieldTextColour(msg.pSender, kTypedColour);
            msg.pSender->SetText(L"");
        }
    } else if (msg.sType == L"textchanged" && (name == L"contactEdt" || name == L"feedbackRedt")) {
        // A note says what to mend; once a field changes it no longer holds. Taking
        // a placeholder away on focus changes nothing the user typed.
        if (Typed(L"contactEdt") != hintedContact_ || Typed(L"feedbackRedt") != hintedText_)
            if (dui::CControlUI* hint = m_PaintManager.FindControl(L"hintLbl")) hint->SetVisible(false);
    } else if (msg.sType == L"editkillfocus") {
        // Only an empty field gets its placeholder back; the grey colour goes with it, and the
        // setfocus branch reverses both.
        if (placeholder != nullptr && msg.pSender->GetText().empty()) {
            SetFieldTextColour(msg.pSender, kPlaceholderColour);
            msg.pSender->SetText(placeholder);
        }
    } else if (msg.sType == L"click" || msg.sType == L"return") {
        if (name == L"cancelBtn") {
            // OnFinalMessage unregisters again, which covers the ways of closing that do not pass
            // through here.
            if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
            if (box_ != nullptr) box_->ShowUserPanel(0, false, false);
            Close(0);
        } else if (name == L"enterBtn" || (msg.sType == L"return" && name == L"contactEdt")) {
            // Return sends from the contact field but not from the feedback text.
            Send();
        }
    }
}

dui::LRESULT CFeedbackWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == UM_FEEDBACK_RESULT) {
        // 1 means the feedback was accepted, and page 1 stays up. 0 means the user sends too
        // often, and any other value is a failed send.
        if (wParam == 1) {
            if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
        } else {
            // The form comes back with the user's texts for another try.
            ShowPage(0);
            Hint(wParam == 0 ? L"您反馈次数过于频繁，请稍后再试" : L"反馈发送失败，请检查网络后重试");
        }
        return 0;
    }
    if (msg == win::WM_KEYDOWN && keys_.OnKeyDown(wParam)) return 0;
    // Closes the form without bringing up the user panel, unlike the cancel button.
    if (msg == win::WM_NCRBUTTONUP) {
        if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
        Close(0);
        return 0;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

void CFeedbackWnd::OnFinalMessage(dui::HWND hwnd) {
    // Done before the delete, or the app's register would keep a pointer to a freed object.
    if (app_ != nullptr) app_->UnregisterWindow(hwnd);
    CBaseShadowWnd::OnFinalMessage(hwnd);
    delete this;
}
