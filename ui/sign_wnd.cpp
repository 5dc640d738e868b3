/*
 * Runs the login form: it takes an account and a password, checks them locally, sends the account
 * and an MD5 digest through CApp, and waits for the answer as a window message. Notify turns
 * toolkit events into field looks and button actions, while HandleMessage takes the server's
 * answers. Success saves the settings, announces the login and closes the form; a refusal or
 * server error unlocks the fields, which Login made read-only after sending. account_ carries the
 * name that was sent across that wait. The object deletes itself in OnFinalMessage, so it has to
 * be created with new.
 */
#include "ui/sign_wnd.h"

#include "core/app.h"
#include "core/id_table.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/md5.h"
#include "core/string_utils.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/input.h"
#include "platform/win32/regions.h"
#include "platform/win32/text.h"
#include "ui/box_wnd.h"
#include "ui/field_looks.h"
#include "ui/site_pages.h"

namespace {

// The placeholders are real text in the fields and also the mark of an untouched field: Typed,
// Login and Notify compare against them. The layout's initial texts must match these strings, or a
// click would not clear them.
const wchar_t kAccountPlaceholder[] = L"邮箱/手机号";
const wchar_t kPasswordPlaceholder[] = L"密码";
constexpr dui::DWORD kIdleColour = 0xFF6AB0FD;
constexpr dui::DWORD kWhite = 0xFFFFFFFF;
constexpr dui::DWORD kBlack = 0xFF000000;

// The digest stands in for the password, so it goes only over https, or to this
// machine itself (a server on the loopback address).
bool IsSafeLoginServer(const std::wstring& address) {
    // Lowered first, so that a scheme or host written in capitals compares equal.
    const std::wstring lower = win::LowerAscii(address);
    if (lower.rfind(L"https://", 0) == 0) return true;
    if (lower.rfind(L"http://", 0) != 0) return false;
    std::wstring host = lower.substr(7);
    host = host.substr(0, host.find_first_of(L"/?#"));
    // The bracketed form is tested before the cut at the colon, since the address itself holds
    // colons. It is five characters long, so the text either ends there or goes on with a port, as
    // in "[::1]:8080".
    if (host.rfind(L"[::1]", 0) == 0) return host.size() == 5 || host[5] == L':';
    host = host.substr(0, host.find(L':'));
    return host == L"localhost" || host == L"127.0.0.1";
}

}  // namespace

CSignWnd::CSignWnd(CBoxWnd* box, CApp* app) : box_(box), app_(app) {}

void CSignWnd::InitWindow() {
    accountEdit_ = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"accountEdit"));
    pwdEdit_ = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"pwdEdit"));
    // Disabled, with their placeholders white on blue, until a click makes them writable.
    for (dui::CEditUI* edit : {accountEdit_, pwdEdit_}) {
        // A layout without one of the fields leaves its pointer null; the methods that use the
        // fields check for that.
        if (edit == nullptr) continue;
        edit->SetAttribute(L"disabledtextcolor", L"#ffffffff");
        edit->SetEnabled(false);
    }
    if (accountEdit_ != nullptr) accountEdit_->SetFocus();
    keys_.Init(&m_PaintManager, {L"accountEdit", L"pwdEdit", L"loginBtn", L"cancelBtn", L"signupBtn", L"pwdLostBtn"},
               L"cancelBtn", [this](dui::CControlUI* c) {
                   // The edits start disabled, so the keyboard has to make them writable before it
                   // can focus them. Other controls get the focus only while enabled. The cast is
                   // sound because c was just found equal to one of the two edits.
                   if (c == accountEdit_ || c == pwdEdit_) FocusEdit(static_cast<dui::CEditUI*>(c));
                   else if (c->IsEnabled()) c->SetFocus();
               });
    // The server's answers reach registered windows, so the form has to be registered before Login
    // can be used.
    if (app_ != nullptr) app_->RegisterWindow(hwnd_, this);
    if (host_ != nullptr) {
        if (dui::CControlUI* title = m_PaintManager.FindControl(L"titleCtl")) title->SetVisible(false);
        DropShadow();
    }
}

// Only the top differs from the host's rectangle. A host of left 0, top 0, right 300, bottom 500
// gives 0, 120, 300, 500; with its top at 30 the form's top is 80. Without a host the rectangle is
// all zeros.
win::RECT CSignWnd::GetEmbedRect() const {
    if (host_ == nullptr) return win::RECT{};
    win::RECT r = host_->GetPos();
    r.top = r.top == 0 ? 120 : r.top + 50;
    return r;
}

std::wstring CSignWnd::Typed(dui::CEditUI* edit, const wchar_t* placeholder) {
    const std::wstring text = edit != nullptr ? std::wstring(edit->GetText()) : std::wstring();
    return text == placeholder ? std::wstring() : text;
}

void CSignWnd::ShowPrompt(const std::wstring& text) {
    // Both texts are remembered with placeholders read as empty. Notify compares the fields with
    // them on each change and hides the note once they differ.
    promptedAccount_ = Typed(accountEdit_, kAccountPlaceholder);
    promptedPassword_ = Typed(pwdEdit_, kPasswordPlaceholder);
    // Measured with the box's font 1 when there is a box, else with the form's own.
    ShowBubble(m_PaintManager.FindControl(L"promptCtn"), m_PaintManager.FindControl(L"promptLbl"), text,
               box_ != nullptr ? box_->GetPaintManager() : &m_PaintManager, false);
}

void CSignWnd::MakeWritable(dui::CEditUI* edit) {
    if (edit == nullptr) return;
    edit->SetEnabled(true);
    edit->SetReadOnly(false);
}

// Enabling comes before focusing, as the field may still be in its disabled starting state.
void CSignWnd::FocusEdit(dui::CEditUI* edit) {
    if (edit == nullptr) return;
    MakeWritable(edit);
    m_PaintManager.SetFocus(edit);
}

void CSignWnd::OpenSitePage(const wchar_t* path) { ::OpenSitePage(app_, path); }

// Checks run in the order account, file name, password, character set, server; the first that
// fails shows its note and returns with nothing sent and account_ unchanged.
void CSignWnd::Login() {
    if (accountEdit_ == nullptr || pwdEdit_ == nullptr || app_ == nullptr) return;
    const std::wstring account = accountEdit_->GetText();
    if (account.empty() || account == kAccountPlaceholder) {
        ShowPrompt(L"请输入用户名");
        return;
    }
    // The user's settings file is named after the account: one too long for a
    // file name could log in but never keep a setting.
    if (!UserSettingsFileFits(app_, account)) {
        ShowPrompt(L"帐号太长，无法保存该帐号的设置");
        return;
    }
    const std::wstring password = pwdEdit_->GetText();
    if (password.empty() || password == kPasswordPlaceholder) {
        ShowPrompt(L"请输入密码");
        return;
    }
    // The server speaks code page 936: a character outside it (Hangul, an emoji)
    // cannot reach it as typed, so such an account or password is not sent at all.
    if (WideToNarrow(account).empty() || WideToNarrow(password).empty()) {
        ShowPrompt(L"帐号或密码含有服务器不支持的字符");
        return;
    }
    // Missing settings count as a refused server, so the form answers with the same note instead
    // of reading a null pointer.
    if (app_->settings == nullptr || !IsSafeLoginServer(app_->settings->serverBaseUrl)) {
        LogError(L"Login refused: the server is reached neither over https nor on this machine");
        ShowPrompt(L"服务器错误");
        return;
    }
    // Kept for UM_LOGIN_OK, which passes this name to OnLogin: the fields are not read again when
    // the answer arrives.
    account_ = account;
    // The server takes only the unsalted digest of the password's code-page bytes;
    // the password itself never leaves the form, and the digest is never logged.
    const std::wstring digest = NarrowToWide(Md5Hex(WideToNarrow(password)));
    app_->Login(account_, digest);
    // Locked while the answer is awaited. UM_LOGIN_REFUSED and UM_SERVER_ERROR unlock both fields
    // again through MakeWritable.
    accountEdit_->SetReadOnly(true);
    pwdEdit_->SetReadOnly(true);
}

void CSignWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.pSender == nullptr || keys_.OnNotify(msg)) return;
    const std::wstring name = msg.pSender->GetName();
    const bool isField = msg.pSender == accountEdit_ || msg.pSender == pwdEdit_;
    // For any other sender this falls back to the password field, so edit may be used only where
    // isField holds. There it cannot be null, because it equals the non-null sender.
    dui::CEditUI* edit = msg.pSender == accountEdit_ ? accountEdit_ : pwdEdit_;
    if (msg.sType == L"editsetfocus" && isField) {
        const wchar_t* placeholder = msg.pSender == accountEdit_ ? kAccountPlaceholder : kPasswordPlaceholder;
        // Text the user typed earlier is left alone; only an untouched placeholder is cleared and
        // the field recoloured.
        if (edit->GetText() != placeholder) return;
        edit->SetTextColor(kBlack);
        edit->SetText(L"");
        edit->SetBkColor(kWhite);
        const wchar_t* frame = msg.pSender == accountEdit_ ? L"accountCtn" : L"pwdCtn";
        if (msg.pSender == pwdEdit_) {
            // Masking starts only now, after the placeholder is gone, because the placeholder has
            // to stay readable.
            pwdEdit_->SetPasswordChar(L'\x25CF');
            pwdEdit_->SetPasswordMode(true);
            pwdEdit_->Invalidate();
        }
        if (dui::CControlUI* c = m_PaintManager.FindControl(frame)) c->SetBkColor(kWhite);
    } else if (msg.sType == L"editkillfocus" && isField) {
        // A field left empty returns to its idle look with the placeholder; one with text keeps
        // its typed look.
        if (edit->GetText().empty()) {
            edit->SetTextColor(kWhite);
            edit->SetBkColor(kIdleColour);
            if (msg.pSender == accountEdit_) {
                edit->SetText(kAccountPlaceholder);
                if (dui::CControlUI* c = m_PaintManager.FindControl(L"accountCtn")) c->SetBkColor(kIdleColour);
            } else {
                // Masking goes off before the placeholder is set, or the hint would show as dots.
                pwdEdit_->SetPasswordMode(false);
                edit->SetText(kPasswordPlaceholder);
                if (dui::CControlUI* c = m_PaintManager.FindControl(L"pwdCtn")) c->SetBkColor(kIdleColour);
            }
            edit->Invalidate();
        }
        m_PaintManager.SetFocus(nullptr);
    } else if (msg.sType == L"click") {
        if (name == L"cancelBtn") {
            // Taken off the register before closing, so that a late answer is not delivered to a
            // form on its way out.
            if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
            if (box_ != nullptr) box_->ShowUserPanel(0, false, false);
            Close(0);
        } else if (name == L"loginBtn") {
            Login();
        } else if (name == L"signupBtn") {
            OpenSitePage(L"/user.php");
        } else if (name == L"pwdLostBtn") {
            OpenSitePage(L"/getpass.php");
        }
    } else if (msg.sType == L"textchanged" && isField) {
        // A note says what to mend; once a field changes it no longer holds.
        if (Typed(accountEdit_, kAccountPlaceholder) != promptedAccount_ ||
            Typed(pwdEdit_, kPasswordPlaceholder) != promptedPassword_)
            if (dui::CControlUI* c = m_PaintManager.FindControl(L"promptCtn")) c->SetVisible(false);
    } else if (msg.sType == L"return") {
        // Enter in either field logs in as the button does.
        Login();
    }
}

dui::LRESULT CSignWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
    case win::WM_KEYDOWN:
        if (keys_.OnKeyDown(wParam)) return 0;
        break;
    case win::WM_LBUTTONDOWN: {
        const win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
        for (dui::CEditUI* edit : {accountEdit_, pwdEdit_}) {
            if (edit == nullptr) continue;
            const win::RECT r = edit->GetPos();
            if (win::PtInRect(&r, pt)) {
                // The press makes a disabled field writable and then goes on to the base class
                // below, so the same press can also be handled by the field.
                if (!edit->GetEnabledEffect()) MakeWritable(edit);
                break;
            }
        }
        break;
    }
    case UM_LOGIN_OK:
        if (app_ != nullptr) {
            // The form is still registered while the settings are saved and UM_LOGIN_DONE goes
            // out; only then is it unregistered and closed. lParam is passed on unchanged.
            app_->SaveSettings();
            if (!account_.empty()) app_->OnLogin(account_.c_str(), static_cast<int>(wParam));
            CApp::SendToWindows(MSG_TARGET_ALL, app_, UM_LOGIN_DONE, 0, lParam);
            app_->UnregisterWindow(hwnd_);
        }
        Close(0);
        return 0;
    case UM_LOGIN_REFUSED:
        if (wParam == 1) {
            ShowPrompt(L"没有找到该用户");
        } else if (wParam == 2) {
            // Cleared before ShowPrompt, which remembers the fields' texts. Clearing afterwards
            // would count as a change and hide the note at once.
            if (pwdEdit_ != nullptr) pwdEdit_->SetText(L"");
            ShowPrompt(L"密码不正确");
        } else if (wParam == 3) {
            ShowPrompt(L"用户未进行验证");
        }
        // Done for every refusal code, including one without a note, so the user can try again.
        MakeWritable(accountEdit_);
        MakeWritable(pwdEdit_);
        return 0;
    case UM_SERVER_ERROR: {
        if (app_ != nullptr) {
            const int id = static_cast<int>(static_cast<long long>(wParam));
            // The message carries only an id; the text itself is looked up in the application's id
            // table. If nothing is found under it, no note appears but the fields are still
            // unlocked.
            std::shared_ptr<std::string> text = app_->GetThreadRegistry().GetIdTable().Find<std::string>(id);
            if (text != nullptr) ShowPrompt(NarrowToWide(*text));
        }
        MakeWritable(accountEdit_);
        MakeWritable(pwdEdit_);
        return 0;
    }
    default:
        break;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CSignWnd::OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    DropShadow();
    // Left unhandled, so that closing goes on as usual after the shadow is dropped.
    bHandled = FALSE;
    (void)msg;
    (void)wParam;
    (void)lParam;
    return 0;
}

dui::LRESULT CSignWnd::OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    // An embedded form reports its whole area as client area, so no part of it acts as a caption
    // or border for moving or sizing.
    if (host_ != nullptr) {
        bHandled = TRUE;
        return win::HTCLIENT;
    }
    return CBaseShadowWnd::OnNcHitTest(msg, wParam, lParam, bHandled);
}

void CSignWnd::OnFinalMessage(dui::HWND hwnd) {
    if (app_ != nullptr) app_->UnregisterWindow(hwnd);
    CBaseShadowWnd::OnFinalMessage(hwnd);
    // Must stay last: no member may be touched after it.
    delete this;
}
