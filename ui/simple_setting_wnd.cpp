/*
 * Runs the form that adds or modifies one settings item. The caller sets the item id and action
 * first, then the field texts, since several setters depend on those two. Save checks the fields,
 * writes a new or changed record into the settings, updates the panel's list and ends through
 * Finish. placeholders_ names the four text fields and their hints, and decides what counts as
 * empty. The panel is held as a window handle and looked up at each use, because it may close
 * before this form does.
 */
#include "ui/simple_setting_wnd.h"

#include "core/app.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/gdi.h"
#include "query/search_service.h"
#include "ui/item_form.h"
#include "ui/site_pages.h"
#include "ui/field_looks.h"
#include "ui/user_settings_wnd.h"

namespace {

// Opaque black for real text, set when a placeholder is replaced.
constexpr dui::DWORD kTyped = 0xFF000000;

}  // namespace

// Only the panel's handle is kept, not its pointer; Panel turns it back into an object when one is
// needed.
CSimpleSettingWnd::CSimpleSettingWnd(CUserSettingsWnd* panel, int kind, CApp* app)
    : panel_(panel != nullptr ? panel->GetHWND() : nullptr), kind_(kind), app_(app) {}

// Handles are never reused in a run, so a closed panel is never mistaken for another.
CUserSettingsWnd* CSimpleSettingWnd::Panel() const {
    // The handle must still be a window, and the object registered for it must really be a panel:
    // dynamic_cast gives null for any other type. Callers have to check the result each time.
    if (panel_ == nullptr || app_ == nullptr || !win::IsWindow(panel_)) return nullptr;
    return dynamic_cast<CUserSettingsWnd*>(app_->FindWindowObject(panel_));
}

void CSimpleSettingWnd::InitWindow() {
    // Keyed by control name. FieldText uses the hints to read an untouched field as empty,
    // FieldTexts walks the keys to take a snapshot, and Notify uses them to recognise the form's
    // own fields.
    placeholders_ = {{L"nameEdt", L"名称"}, {L"tagEdt", L"名称/引导符"}, {L"addrRedt", L"地址"},
                     {L"abstractRedt", L"简要说明"}};
    if (app_ != nullptr) app_->RegisterWindow(hwnd_, this);
    if (host_ != nullptr) {
        if (dui::CControlUI* t = m_PaintManager.FindControl(L"simpleTitleCtl")) t->SetVisible(false);
        DropShadow();
    }
    // The same grey as the text background set for WM_CTLCOLOREDIT, so the letters and the rest of
    // the edit match. It lives until WM_DESTROY.
    brush_ = win::CreateSolidBrush(0xF4F4F4);
    keys_.Init(&m_PaintManager,
               {L"nameEdt", L"tagEdt", L"addrRedt", L"abstractRedt", L"addEnterBtn", L"addCancelBtn", L"openHelp"},
               L"addCancelBtn");
}

win::RECT CSimpleSettingWnd::GetEmbedRect() const {
    if (host_ == nullptr) return win::RECT{};
    win::RECT r = host_->GetPos();
    // Fixed, wherever the host's own top lies: a host from top 30 to bottom 500 gives a form from
    // 50 to 500. The other three edges are the host's.
    r.top = 50;
    return r;
}

std::wstring CSimpleSettingWnd::FieldText(const wchar_t* name) {
    dui::CControlUI* c = m_PaintManager.FindControl(name);
    if (c == nullptr) return std::wstring();
    const std::wstring text = c->GetText();
    auto p = placeholders_.find(name);
    // An untouched field reads as empty, so a hint is not saved as a name, address or description.
    return p != placeholders_.end() && p->second == text ? std::wstring() : text;
}

std::map<std::wstring, std::wstring> CSimpleSettingWnd::FieldTexts() {
    std::map<std::wstring, std::wstring> texts;
    for (const auto& [name, placeholder] : placeholders_) texts[name] = FieldText(name.c_str());
    return texts;
}

// An empty name leaves the placeholder in place. The id has to be set before this call, because a
// built-in item, whose id contains "_S_", gets its name shown but locked.
void CSimpleSettingWnd::SetName(const std::wstring& name) {
    auto* edit = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"nameEdt"));
    if (edit == nullptr || name.empty()) return;
    edit->SetText(name.c_str());
    if (itemId_.find(L"_S_") != std::wstring::npos) edit->SetEnabled(false);
    else edit->SetTextColor(kTyped);
}

// The text is selected, so typing replaces it. The typed colour is applied only for action 2, so
// the action has to be set first.
void CSimpleSettingWnd::SetPrompt(const std::wstring& prompt) {
    auto* edit = static_cast<dui::CEditUI*>(m_PaintManager.FindControl(L"tagEdt"));
    if (edit == nullptr || prompt.empty()) return;
    edit->SetText(prompt.c_str());
    edit->SetSelAll();
    if (action_ == 2) edit->SetTextColor(kTyped);
}

void CSimpleSettingWnd::SetAddress(const std::wstring& address) {
    // A built-in item keeps its address: its field is hidden unless adding.
    if (itemId_.find(L"_S_") != std::wstring::npos && action_ != 1) {
        // Hiding the container also tells Save that the address is not being edited: it reads this
        // visibility and then keeps the stored address.
        if (dui::CControlUI* c = m_PaintManager.FindControl(L"addrCtn")) c->SetVisible(false);
        return;
    }
    dui::CControlUI* edit = m_PaintManager.FindControl(L"addrRedt");
    if (edit == nullptr || address.empty()) return;
    edit->SetText(address.c_str());
    SetFieldTextColour(edit, kTyped);
}

void CSimpleSettingWnd::SetAbstract(const std::wstring& abstract) {
    dui::CControlUI* edit = m_PaintManager.FindControl(L"abstractRedt");
    if (edit == nullptr) return;
    // Enabled even when there is no description yet, so that one can be typed.
    edit->SetEnabled(true);
    if (abstract.empty()) return;
    edit->SetText(abstract.c_str());
    SetFieldTextColour(edit, kTyped);
}

void CSimpleSettingWnd::SetImage(const std::wstring& image) {
    dui::CControlUI* logo = m_PaintManager.FindControl(L"logoLbl");
    // With no image name the logo keeps what the layout gave it.
    if (logo == nullptr || image.empty()) return;
    logo->SetBkImage(ItemImagePath(image).c_str());
}

void CSimpleSettingWnd::ShowNote(const std::wstring& text) {
    // The snapshot covers all four fields, since a change in any of them ends the note.
    noted_ = FieldTexts();
    // Measured with the panel's font while embedded, with the form's own otherwise.
    CUserSettingsWnd* panel = host_ != nullptr ? Panel() : nullptr;
    ShowBubble(m_PaintManager.FindControl(L"noteCtn"), m_PaintManager.FindControl(L"noteLbl"), text,
               panel != nullptr ? panel->GetPaintManager() : &m_PaintManager, true);
}

// Returns false with the form still open when settings are missing, a check fails or a new program
// gets no location. On success the action is reset and the form finishes.
bool CSimpleSettingWnd::Save() {
    if (app_ == nullptr || app_->settings == nullptr) return false;
    CSettings& s = *app_->settings;
    dui::CControlUI* addrCtn = m_PaintManager.FindControl(L"addrCtn");
    // Decides below whether the address is checked and whether it is written.
    const bool addressShown = addrCtn != nullptr && addrCtn->IsVisible();
    const std::wstring typedPrompt = [&] {
        dui::CControlUI* c = m_PaintManager.FindControl(L"tagEdt");
        return c != nullptr ? std::wstring(c->GetText()) : std::wstring();
    }();
    const std::wstring address = FieldText(L"addrRedt");
    const std::wstring note =
        CheckItemFields(app_, kind_, typedPrompt, action_ == 1 ? std::wstring() : itemId_, addressShown ? &address : nullptr);
    if (!note.empty()) {
        ShowNote(note);
        return false;
    }
    // The fields passed, so a note from an earlier attempt goes.
    ShowNote(L"");
    const std::wstring name = FieldText(L"nameEdt"), abstract = FieldText(L"abstractRedt");
    if (action_ == 1) {
        std::wstring id;
        if (kind_ == ITEM_KIND_APP) {
            app_info record = NewAppRecord(name, typedPrompt, address, abstract);
            // Nothing has been stored yet and action_ is still 1, so the user can correct the
            // fields and try again.
            if (record.locate.empty()) return false;
            s.AddUserItem(record, ITEM_KIND_APP);
            id = record.id;
        } else {
            channel_info record = NewChannelRecord(kind_, name, typedPrompt, address, abstract);
            s.AddUserItem(record, kind_);
            id = record.id;
        }
        // The panel may be gone by now; the item is stored all the same, only no row is added.
        if (CUserSettingsWnd* panel = Panel()) panel->AddRowById(id, kind_);
    } else if ((action_ == 2 || action_ == 3) && kind_ != 0) {
        Iinfo* stored = app_->GetSearchService() != nullptr
                            ? app_->GetSearchService()->FindItemById(kind_, itemId_.c_str())
                            : nullptr;
        // The stored item's real type chooses the branch: a program keeps its address in locate, a
        // channel in api. A null item matches neither.
        if (auto* app = dynamic_cast<app_info*>(stored)) {
            // Edited on a copy, so the stored record changes only through UpdateItem and fields
            // not on the form keep their values.
            app_info copy = *app;
            copy.name = name;
            copy.prompt = NormaliseItemPrompt(typedPrompt);
            copy.abstract = abstract;
            if (addressShown) copy.locate = address;
            // A program is written only with a location, whether typed now or kept from the stored
            // record.
            if (!copy.locate.empty()) s.UpdateItem(copy, kind_, copy);
        } else if (auto* channel = dynamic_cast<channel_info*>(stored)) {
            channel_info copy = *channel;
            copy.name = name;
            copy.prompt = NormaliseItemPrompt(typedPrompt);
            copy.abstract = abstract;
            if (addressShown) copy.api = address;
            // A hidden address keeps the stored api and the rest is written. A shown address must
            // not be empty, or nothing is written.
            if (!addressShown || !address.empty()) s.UpdateItem(copy, kind_, copy);
        }
        if (CUserSettingsWnd* panel = Panel()) {
            panel->FillList(panel->GetViewCode(), false);
            app_->GetSearchService()->EnableItem(kind_, itemId_.c_str(), L"1");
        }
    }
    // Notify saves only while action_ is not 0, so a second Enter or click that arrives while the
    // form closes does not save again.
    action_ = 0;
    Finish(true);
    return true;
}

// Embedded, the panel closes this form and shows its list; standalone, the form closes.
void CSimpleSettingWnd::Finish(bool refill) {
    if (app_ != nullptr) app_->UnregisterWindow(hwnd_);
    CUserSettingsWnd* panel = host_ != nullptr ? Panel() : nullptr;
    if (panel != nullptr) panel->ShowList(refill, refill);
    else Close(0);
}

void CSimpleSettingWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.pSender == nullptr || keys_.OnNotify(msg)) return;
    const std::wstring name = msg.pSender->GetName();
    if (msg.sType == L"textchanged" && placeholders_.count(name) != 0) {
        // A note says what to mend; once a field changes it no longer holds.
        dui::CControlUI* note = m_PaintManager.FindControl(L"noteCtn");
        // Focusing a field clears its placeholder and may raise this event too, but FieldTexts
        // reads both states as empty, so the note stays until real text changes.
        if (note != nullptr && note->IsVisible() && FieldTexts() != noted_) ShowNote(L"");
    } else if (msg.sType == L"editsetfocus" || msg.sType == L"setfocus") {
        auto p = placeholders_.find(name);
        // Only an untouched hint is cleared; text typed or loaded before stays.
        if (p != placeholders_.end() && msg.pSender->GetText() == p->second) {
            SetFieldTextColour(msg.pSender, kTyped);
            msg.pSender->SetText(L"");
        }
    } else if (msg.sType == L"click") {
        if (name == L"simpleClsBtn" || name == L"addCancelBtn") {
            Finish(false);
        } else if (name == L"addEnterBtn") {
            // Without an action set there is nothing to save, and the button does nothing.
            if (action_ != 0) Save();
        } else if (name == L"openHelp") {
            OpenSitePage(app_, L"/help.html");
        }
    } else if (msg.sType == L"return") {
        if (action_ != 0) Save();
    }
}

dui::LRESULT CSimpleSettingWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    if (msg == win::WM_KEYDOWN && keys_.OnKeyDown(wParam)) return 0;
    // Windows asks the parent how to paint a native edit: wParam is its device context, and the
    // returned brush fills its background. The form keeps ownership of the brush.
    if (msg == win::WM_CTLCOLOREDIT) {
        auto dc = reinterpret_cast<win::HDC>(wParam);
        win::SetBkMode(dc, win::OPAQUE);
        win::SetBkColor(dc, 0xF4F4F4);
        return reinterpret_cast<dui::LRESULT>(brush_);
    }
    if (msg == win::WM_DESTROY && brush_ != nullptr) {
        win::DeleteObject(brush_);
        // Cleared so that the brush cannot be deleted twice or handed out after deletion.
        brush_ = nullptr;
    }
    if (msg == win::WM_LBUTTONDOWN) {
        // After the toolkit's own handling, which gives the focus to what was pressed.
        const dui::LRESULT result = CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
        FocusPromptFromItsBox(lParam);
        return result;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

void CSimpleSettingWnd::FocusPromptFromItsBox(win::LPARAM point) {
    dui::CControlUI* field = m_PaintManager.FindControl(L"tagEdt");
    if (field == nullptr || !field->IsVisible() || !field->IsEnabled()) return;
    // The casts to short keep the sign: a coordinate of 0xFFFF means -1, not 65535.
    const dui::POINT at{static_cast<short>(win::LOWORD(point)), static_cast<short>(win::HIWORD(point))};
    dui::CControlUI* pressed = m_PaintManager.FindControl(at);
    if (pressed == nullptr || pressed == field) return;
    // Only the heading and the direct parent of the field count; a press on any other control
    // keeps its own effect.
    if (pressed == m_PaintManager.FindControl(L"tagLbl") || pressed == field->GetParent()) field->SetFocus();
}

dui::LRESULT CSimpleSettingWnd::OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) {
    // Embedded, the whole form is client area, so it cannot be dragged or resized apart from its
    // host.
    if (host_ != nullptr) {
        bHandled = TRUE;
        return win::HTCLIENT;
    }
    return CBaseShadowWnd::OnNcHitTest(msg, wParam, lParam, bHandled);
}

void CSimpleSettingWnd::OnFinalMessage(dui::HWND hwnd) {
    if (app_ != nullptr) app_->UnregisterWindow(hwnd);
    CBaseShadowWnd::OnFinalMessage(hwnd);
    // The last step, since the object is gone afterwards; this is why the form must be created
    // with new.
    delete this;
}
