/*
 * Shows the user's web channels as a list with two views, the channels in use and all that can be
 * picked, and lets the user choose, filter, add, edit and remove them. A fill goes from FillList
 * through AddRow, which leaves the item's id in a label of the row and its kind in the template's
 * tag; later actions read both back with GetRowId instead of keeping pointers into the store.
 * Notify turns control events into changes of viewCode_, selectedRow_ and hotRow_, and
 * HandleMessage does the same for window messages. viewCode_ must be set before a fill, because
 * AddRow reads the member. The list and an embedded form (editor or sign-in) take turns in the
 * same panel, and opening one closes or hides the other.
 */
#include "ui/user_settings_wnd.h"

#include <cwchar>
#include <iterator>

#include "core/app.h"
#include "core/app_requests.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/window_utils.h"
#include "core/window_messages.h"
#include "platform/toolkit/container.h"
#include "platform/toolkit/dialog_builder.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/option.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/input.h"
#include "platform/win32/regions.h"
#include "query/search_service.h"
#include "ui/box_openers.h"
#include "ui/box_wnd.h"
#include "ui/confirm_wnd.h"
#include "ui/field_looks.h"
#include "ui/guide_prompt.h"
#include "ui/sign_wnd.h"
#include "ui/simple_setting_wnd.h"
#include "ui/tray_menu.h"

namespace {

constexpr win::UINT kListLayout = 135;
constexpr win::UINT kRowLayout = 136;
// Colours of a row's hotCtrl, the part that shows both the pointer's row and the selected row.
constexpr dui::DWORD kMarked = 0xFF3B89DC;
constexpr dui::DWORD kUnmarked = 0xFFFFFFFF;
// Given to the delete question and compared with lParam when UM_CONFIRM_OK arrives, so the answer
// to a question with another id deletes nothing.
constexpr int CONFIRM_ID_DELETE_ENGINE = 1025;
// Stands in the query field as ordinary text, so Filter has to treat it as an empty query and the
// focus handlers take it out and put it back.
const wchar_t kFilterPlaceholder[] = L"检索";
constexpr dui::UINT kFadeTimer = 1;
// Broadcast after a logout; the panel has nothing to do with it.
constexpr win::UINT kLoggedOut = win::WM_USER + 156;
// The white veil over a refilled list fades out in six steps of 30 ms.
const dui::DWORD kFadeColours[] = {0xFFFFFFFF, 0xBFFFFFFF, 0x7FFFFFFF, 0x4FFFFFFF,
                                   0x2FFFFFFF, 0x1FFFFFFF, 0x00FFFFFF};

// The opener in place until SetRowMenuOpener installs another. Its null result leaves rowMenu_
// null, which the panel reads as no menu being open.
class LoggingRowMenu : public IRowMenuOpener {
public:
    win::HWND Open(CUserSettingsWnd*, dui::CControlUI*, win::POINT, const std::vector<std::wstring>&) override {
        LogInfo(L"Not built yet: row menu");
        return nullptr;
    }
};

// One opener shared by all panels, built on the first call, so it can be reached even while other
// globals are still being initialised. It never holds null: SetRowMenuOpener keeps that rule.
std::unique_ptr<IRowMenuOpener>& RowMenu() {
    static std::unique_ptr<IRowMenuOpener> menu = std::make_unique<LoggingRowMenu>();
    return menu;
}

// The two codes of a pair differ only in their low two bits, which FillList and Filter read as the
// in-use view (1) or the more view (2). So 0x401 and 0x402 both give ITEM_KIND_WEB, and a code
// outside the three pairs, 0 included, gives 0.
int EditorKindOfView(int view) {
    if (view == 0x401 || view == 0x402) return ITEM_KIND_WEB;
    if (view == 0x801 || view == 0x802) return ITEM_KIND_SITE;
    if (view == 0x1001 || view == 0x1002) return ITEM_KIND_APP;
    return 0;
}

// A row's template: the one control the row element holds.
dui::CControlUI* TemplateOf(dui::CControlUI* row) {
    // The row is asked for its container interface rather than cast directly, so a null row, a row
    // that is no container and an empty one all end in null.
    auto* element = row != nullptr ? static_cast<dui::CContainerUI*>(row->GetInterface(L"Container")) : nullptr;
    return element != nullptr && element->GetCount() > 0 ? element->GetItemAt(0) : nullptr;
}

}  // namespace

// Null brings the logging opener back, so ShowRowMenu can call the opener without a check. The
// opener replaced is destroyed here.
void SetRowMenuOpener(std::unique_ptr<IRowMenuOpener> opener) {
    RowMenu() = opener ? std::move(opener) : std::make_unique<LoggingRowMenu>();
}

CUserSettingsWnd::CUserSettingsWnd(CBoxWnd* box, CApp* app) : box_(box), app_(app) {}

// Answers to the class name Content, in any case of letters, by building the list layout in its
// place with this window as the callback again. Any other name gives null.
dui::CControlUI* CUserSettingsWnd::CreateControl(const wchar_t* className) {
    if (className == nullptr || ::wcscasecmp(className, L"Content") != 0) return nullptr;
    dui::CDialogBuilder builder;
    return builder.Create(kListLayout, L"xml", this, &m_PaintManager, nullptr);
}

void CUserSettingsWnd::InitWindow() {
    // While the code is 0, the refill inside ShowList below only empties the list. The items are
    // loaded once, by the last call, after viewCode_ has its real value.
    viewCode_ = 0;
    selectedRow_ = hotRow_ = -1;
    list_ = static_cast<dui::CListUI*>(Find(L"userSettingList"));
    if (list_ != nullptr) {
        // White for the list's own hot and selected backgrounds leaves the highlight to hotCtrl,
        // which SetRowColour and AddRow paint.
        list_->GetListInfo()->dwHotBkColor = 0xFFFFFFFF;
        list_->GetListInfo()->dwSelectedBkColor = 0xFFFFFFFF;
    }
    if (app_ != nullptr) app_->RegisterWindow(hwnd_, this);
    // Sets the size alone, 330 by 600: SWP_NOMOVE makes the zero coordinates ignored.
    win::SetWindowPos(hwnd_, nullptr, 0, 0, 330, 600,
                      win::SWP_FRAMECHANGED | win::SWP_NOACTIVATE | win::SWP_NOMOVE | win::SWP_NOZORDER);
    ShowList(true, true);
    viewCode_ = VIEW_IN_USE;
    FillList(VIEW_IN_USE, false);
}

// The range check here is what lets callers pass -1 for no row, or a row number kept from before a
// refill: they get null, and SetRowColour then does nothing.
dui::CControlUI* CUserSettingsWnd::RowPart(int row, const wchar_t* name) {
    if (list_ == nullptr || row < 0 || row >= list_->GetCount()) return nullptr;
    return m_PaintManager.FindSubControlByName(list_->GetItemAt(row), name);
}

void CUserSettingsWnd::SetRowColour(int row, dui::DWORD colour) {
    if (dui::CControlUI* hot = RowPart(row, L"hotCtrl")) hot->SetBkColor(colour);
}

// Appends a row built from the row layout. The item must be a flag_info; another kind of record is
// skipped without a row. Besides filling the texts, it marks the current channel and sets
// selectedRow_, which FillList uses afterwards for scrolling.
void CUserSettingsWnd::AddRow(const Iinfo& item, dui::CListUI* list, int kind) {
    const auto* record = dynamic_cast<const flag_info*>(&item);
    if (record == nullptr || list == nullptr) return;
    dui::CDialogBuilder builder;
    dui::CControlUI* templ = builder.Create(kRowLayout, L"xml", nullptr, &m_PaintManager, nullptr);
    if (templ == nullptr) {
        LogError(L"Cannot build a row of the user panel");
        return;
    }
    auto* row = new dui::CListContainerElementUI;
    row->SetFixedHeight(48);
    row->Add(templ);
    list->Add(row);
    auto part = [&](const wchar_t* name) { return m_PaintManager.FindSubControlByName(templ, name); };
    if (dui::CControlUI* img = part(L"imgCtl")) img->SetBkImage(ItemImagePath(record->img).c_str());
    // The abstract is preferred as the caption, and the name serves when there is none. The same
    // text becomes the tooltip, so a caption too long for the row can still be read.
    const std::wstring shown = record->abstract.empty() ? record->name : record->abstract;
    if (dui::CControlUI* name = part(L"nameLbl")) {
        name->SetText(shown.c_str());
        name->SetToolTip(shown.c_str());
    }
    if (dui::CControlUI* prompt = part(L"colorLbl")) prompt->SetText(record->prompt.c_str());
    // This label is the row's link to the store: GetRowId reads the id from it when the row is
    // clicked, edited or deleted.
    if (dui::CControlUI* id = part(L"idLbl")) id->SetText(record->id.c_str());
    // GetRowId later returns this tag as the item's kind, which decides the store searched and the
    // kind deleted.
    templ->SetTag(static_cast<dui::UINT_PTR>(kind));
    const int index = list->GetCount() - 1;
    // In the more view a channel already in use shows usingLbl and has its tag replaced by 1,
    // which ShowRowMenu takes as the sign to open no menu. In the in-use view the tag stays the
    // kind, and the row of the current web channel is selected and marked instead.
    if (viewCode_ == VIEW_MORE && record->flag == L"1") {
        if (dui::CControlUI* using_ = part(L"usingLbl")) using_->SetVisible(true);
        templ->SetTag(1);
    } else if (viewCode_ == VIEW_IN_USE && app_ != nullptr && record->id == app_->GetCurrentWebChannel()) {
        list->SelectItem(index);
        if (dui::CControlUI* hot = part(L"hotCtrl")) hot->SetBkColor(kMarked);
        selectedRow_ = index;
    }
}

// Appends the row whose button opens an empty editor. It reuses the row layout with the item's
// parts hidden. It has to be the last row when the list is filled, since the imgBtn click unmarks
// all rows but the last.
void CUserSettingsWnd::AddAddRow() {
    if (list_ == nullptr) return;
    dui::CDialogBuilder builder;
    dui::CControlUI* templ = builder.Create(kRowLayout, L"xml", nullptr, &m_PaintManager, nullptr);
    if (templ == nullptr) return;
    auto* row = new dui::CListContainerElementUI;
    row->SetFixedHeight(48);
    row->Add(templ);
    list_->Add(row);
    // ShowRowMenu looks for this name among the parents of the control under the pointer and opens
    // no menu on this row.
    templ->SetName(L"ADD");
    for (const wchar_t* hidden : {L"nameLbl", L"colorLbl", L"imgCtl"})
        if (dui::CControlUI* c = m_PaintManager.FindSubControlByName(templ, hidden)) c->SetVisible(false);
    if (dui::CControlUI* button = m_PaintManager.FindSubControlByName(templ, L"imgBtn")) {
        button->SetVisible(true);
        // A button 200 wide and 30 high (260 - 60 and 39 - 9), which leaves 9 above and below it
        // in the row of 48.
        button->SetAttribute(L"pos", L"60,9,260,39");
        button->SetAttribute(L"normalimage", L"skin/user_settings/zq_add_btn.png");
        button->SetAttribute(L"hotimage", L"skin/user_settings/zq_add_btn_hit.png");
        button->SetAttribute(L"pushedimage", L"skin/user_settings/zq_add_btn_hit.png");
    }
}

// Rebuilds the list from the store. Code 0 just empties it. The argument picks the tab and the
// items, while AddRow looks at viewCode_, so both must be the same view.
void CUserSettingsWnd::FillList(int viewCode, bool fade) {
    if (list_ == nullptr || app_ == nullptr) return;
    list_->RemoveAll();
    // The old number means nothing once the rows are gone; AddRow sets it again if the current
    // channel is among the new ones.
    selectedRow_ = -1;
    if (viewCode == 0) return;
    // The low two bits tell the views apart: 0x402 & 3 is 2, the more view, and 0x401 & 3 is 1,
    // the in-use view.
    const bool more = (viewCode & 3) == 2;
    if (auto* opt = static_cast<dui::COptionUI*>(Find(more ? L"moreItemBtn" : L"existBtn"))) opt->Selected(true, false);
    dui::CStdPtrArray items;
    // The more view takes the items that pass IsNotAbandoned, the in-use view those that pass
    // IsEnabledItem. The array holds untyped pointers, which the loop casts back to Iinfo.
    app_->settings->EnumItems(ITEM_KIND_WEB, &items, more ? &IsNotAbandoned : &IsEnabledItem);
    for (int i = 0; i < items.GetSize(); ++i)
        if (auto* item = static_cast<Iinfo*>(items.GetAt(i))) AddRow(*item, list_, ITEM_KIND_WEB);
    if (more) AddAddRow();
    // The current channel's row is scrolled into view, wherever it lies in the list.
    if (selectedRow_ >= 0) {
        // The new rows have no positions until a layout pass, and EnsureVisible needs them to know
        // how far to scroll.
        m_PaintManager.UpdateLayout();
        list_->EnsureVisible(selectedRow_);
    }
    if (fade) StartFade();
}

// The veil fades on the UI thread's timer: nothing else touches the controls, and a
// panel closed meanwhile ends its timer with its controls.
void CUserSettingsWnd::StartFade() {
    dui::CControlUI* body = Find(L"bodyCtn");
    if (body == nullptr) return;
    // A refill during a running fade starts over from the opaque colour; the timer ticks arrive in
    // Notify, which advances this step.
    fadeStep_ = 0;
    body->SetForeColor(kFadeColours[0]);
    m_PaintManager.SetTimer(body, kFadeTimer, 30);
}

// Closes whichever form is open. The stored handle tells whether the form's window still exists,
// and the pointer is used only then, because a form may have closed before this call. Clearing all
// four members makes a second call do nothing.
void CUserSettingsWnd::CloseEmbedded() {
    if (editor_ != nullptr && win::IsWindow(editorHwnd_)) editor_->Close(0);
    if (sign_ != nullptr && win::IsWindow(signHwnd_)) sign_->Close(0);
    editor_ = nullptr;
    sign_ = nullptr;
    editorHwnd_ = signHwnd_ = nullptr;
}

// Brings the list back in place of an embedded form, which is closed on the way. With empty true
// and refill false the list is left blank for the caller to fill, as Filter does; refill loads the
// view in viewCode_.
void CUserSettingsWnd::ShowList(bool empty, bool refill) {
    CloseEmbedded();
    if (dui::CControlUI* p = Find(L"btnPanel")) p->SetVisible(false);
    if (dui::CControlUI* s = Find(L"showCtn")) s->SetVisible(true);
    if (dui::CControlUI* a = Find(L"addingCtn")) a->SetVisible(false);
    if (empty && list_ != nullptr) list_->RemoveAll();
    if (refill) FillList(viewCode_, false);
}

void CUserSettingsWnd::ResetView() {
    // Set before ShowList, which refills from this member.
    viewCode_ = VIEW_IN_USE;
    if (dui::CControlUI* s = Find(L"showCtn")) s->SetVisible(false);
    ShowList(true, true);
}

// Appends a single row without a refill, so the rows there and the scroll position stay. An id
// that the search service does not find adds nothing.
void CUserSettingsWnd::AddRowById(const std::wstring& id, int kind) {
    if (app_ == nullptr || app_->GetSearchService() == nullptr) return;
    // Only an item of the kind the view lists gets a row: a site kept from the box
    // belongs with the site shortcuts, which the web-channel views do not show.
    if (kind != EditorKindOfView(viewCode_)) return;
    if (Iinfo* item = app_->GetSearchService()->FindItemById(kind, id.c_str())) AddRow(*item, list_, kind);
}

// Returns the id stored in the row by AddRow, and its kind through the pointer if one is given.
// For a row out of range the result is empty and *kind is left as it was, so callers start it at 0
// and test the id first.
std::wstring CUserSettingsWnd::GetRowId(int row, int* kind) {
    dui::CControlUI* id = RowPart(row, L"idLbl");
    if (id == nullptr) return std::wstring();
    if (kind != nullptr) *kind = static_cast<int>(TemplateOf(list_->GetItemAt(row))->GetTag());
    return id->GetText();
}

// Changes the store only; the caller refills the list. What happens depends on the view and the
// id: in the in-use view "abc" is just disabled, while "abc_U_1" is removed. Outside that view the
// item is removed whatever its id looks like.
void CUserSettingsWnd::DeleteItem(const std::wstring& id, int viewCode, int kind) {
    if (id.empty() || app_ == nullptr) return;
    CSettings& s = *app_->settings;
    if (viewCode == VIEW_IN_USE && id.find(L"_U_") == std::wstring::npos) {
        // A built-in channel is only switched off, so the more view offers it again. The
        // stored record itself is switched: it is written back whole, and a record of the
        // id alone would empty its name and texts.
        if (channel_info* stored = s.FindWebShortById(id.c_str())) s.SetItemEnabled(*stored, ITEM_KIND_WEB, L"0");
        return;
    }
    // The removal gets a record with nothing but the id filled in. Kinds other than ITEM_KIND_APP
    // are removed as web channels.
    if (kind == ITEM_KIND_APP) {
        app_info key;
        key.id = id;
        s.RemoveUserItem(ITEM_KIND_APP, key);
    } else {
        channel_info key;
        key.id = id;
        s.RemoveUserItem(ITEM_KIND_WEB, key);
    }
}

// Opens a form over the list: mode 0x211 is the item editor, 0x111 the sign-in form. The action is
// handed to the editor; Notify passes 1 for a new item, 2 for a change and 3 for adding to the
// list. Row -1 means an empty editor, any other row fills it from the store.
void CUserSettingsWnd::ShowEmbeddedWindow(int mode, int action, int row) {
    // The sign-in form asked for again is the one open, with what was typed in it.
    if (mode == 0x111 && sign_ != nullptr && win::IsWindow(signHwnd_) && win::IsWindowVisible(signHwnd_)) {
        win::SetFocus(signHwnd_);
        return;
    }
    dui::CControlUI* adding = Find(L"addingCtn");
    if (dui::CControlUI* s = Find(L"showCtn")) s->SetVisible(false);
    if (adding != nullptr) adding->SetVisible(true);
    // At most one form is embedded, so the one before is closed before its members are
    // overwritten.
    CloseEmbedded();
    if (adding == nullptr) return;
    // The host was hidden until now: it is placed first, so the embedded window is
    // placed by where it really lies.
    m_PaintManager.UpdateLayout();
    if (mode == 0x211) {
        const int kind = EditorKindOfView(viewCode_);
        auto* editor = new CSimpleSettingWnd(this, kind, app_);
        editor->SetHost(adding);
        win::RECT r = adding->GetPos();
        // The top is fixed before the height is computed, so the editor reaches from 50 to the
        // host's bottom: a bottom of 550 gives a height of 500.
        r.top = 50;
        win::HWND h = editor->Create(hwnd_, L"添加修改", 0x40000080, 0, r.left, r.top, r.right - r.left,
                                     r.bottom - r.top);
        if (h == nullptr) return;
        // Stored only after the window exists, so CloseEmbedded never finds an editor whose
        // creation failed.
        editor_ = editor;
        editorHwnd_ = h;
        editor->DropShadow();
        editor->SetAction(action);
        win::SetWindowPos(h, nullptr, r.left, r.top, 0, 0, win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
        editor->ShowWindow(true, false);
        // The row supplies just the id and the kind. The texts come from the store, since the row
        // shows only some of them and may show the abstract where the name is wanted.
        int rowKind = 0;
        const std::wstring id = row != -1 ? GetRowId(row, &rowKind) : std::wstring();
        if (id.empty() || app_ == nullptr) return;
        const flag_info* item = nullptr;
        std::wstring address;
        // Each kind is looked up in its own place. The address is taken inside the branch, while
        // the record's type is known: locate for an app, api for a channel.
        if (rowKind == ITEM_KIND_APP) {
            if (const app_info* a = app_->settings->FindAppById(id.c_str())) {
                item = a;
                address = a->locate;
            }
        } else if (rowKind == ITEM_KIND_SITE) {
            if (const channel_info* c = app_->settings->FindSiteShortById(id.c_str())) {
                item = c;
                address = c->api;
            }
        } else if (app_->GetSearchService() != nullptr) {
            if (const channel_info* c = app_->GetSearchService()->FindChannelById(id.c_str(), L"")) {
                item = c;
                address = c->api;
            }
        }
        // A row whose item left the store meanwhile (a reload) opens an empty form.
        if (item == nullptr) return;
        editor->SetItemId(item->id);
        editor->SetName(item->name);
        editor->SetPrompt(item->prompt);
        editor->SetAddress(address);
        editor->SetAbstract(item->abstract);
        editor->SetImage(item->img);
    } else if (mode == 0x111) {
        auto* sign = new CSignWnd(box_, app_);
        // The host is set first; the form then gives the rectangle it is to be created in.
        sign->SetHost(adding);
        const win::RECT r = sign->GetEmbedRect();
        win::HWND h = sign->Create(hwnd_, L"用户登录", 0x40000080, 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (h == nullptr) return;
        sign_ = sign;
        signHwnd_ = h;
        // The form keeps within its host, above the panel's view buttons.
        win::SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          win::SWP_NOACTIVATE | win::SWP_NOZORDER);
        sign->ShowWindow(true, false);
        // The panel gives up its own control focus before the form gets its click. The click, at
        // the form's client point (30, 50), is posted, so it is handled once the message loop runs
        // again and not inside this call.
        m_PaintManager.SetFocus(nullptr);
        win::PostMessageW(h, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(30, 50));
    }
}

void CUserSettingsWnd::UploadSettings() {
    if (app_ == nullptr) return;
    dui::CStdPtrArray params;
    params.Add(nullptr);  // the upload form
    SendRequest(*app_, L"SettingComm", &params, true);
}

// Moves the highlight by playing the mouse: a leave event to the old hot row, an enter event to
// the new one. From row 2, a call with 3 sends leave to 2 and enter to 3. hotRow_ is not written
// here; Notify sets it when itemhot arrives. A row outside the list is ignored.
void CUserSettingsWnd::MoveHotRow(int row) {
    if (list_ == nullptr || row < 0 || row >= list_->GetCount()) return;
    dui::TEventUI leave;
    if (hotRow_ >= 0 && hotRow_ < list_->GetCount()) {
        leave.Type = dui::UIEVENT_MOUSELEAVE;
        leave.pSender = list_->GetItemAt(hotRow_);
        list_->GetItemAt(hotRow_)->DoEvent(leave);
    }
    dui::TEventUI enter;
    enter.Type = dui::UIEVENT_MOUSEENTER;
    enter.pSender = list_->GetItemAt(row);
    list_->GetItemAt(row)->DoEvent(enter);
}

// Opens the context menu for a client point. An earlier menu is destroyed first, even if the new
// point then turns out to offer none.
void CUserSettingsWnd::ShowRowMenu(win::POINT at) {
    if (rowMenu_ != nullptr && win::IsWindow(rowMenu_)) win::DestroyWindow(rowMenu_);
    rowMenu_ = nullptr;
    dui::CControlUI* body = Find(L"bodyCtn");
    if (body == nullptr || !body->IsVisible()) return;
    const win::RECT bodyRect = body->GetPos();
    if (!win::PtInRect(&bodyRect, at)) return;
    dui::CControlUI* under = m_PaintManager.FindControl(at);
    bool inUseRow = false, onRow = false;
    // The pointer may be over a label or picture deep in a row, so the parents are walked up to
    // the root, collecting what identifies the row: its list interface and the template's tag.
    for (dui::CControlUI* c = under; c != nullptr; c = c->GetParent()) {
        if (std::wstring(c->GetName()) == L"ADD") return;
        if (c->GetInterface(L"ListItem") != nullptr) onRow = true;
        if (c->GetTag() == 1) inUseRow = true;
    }
    // Names the entries the menu must leave out. A row in use can be modified or deleted but not
    // added again; a row of the more view that is not in use can only be added, and one already in
    // use gets no menu.
    std::vector<std::wstring> removed;
    if (viewCode_ == VIEW_IN_USE) {
        removed.push_back(L"menu_AddToList");
        if (!onRow) return;  // the empty area offers nothing that is left
    } else {
        if (!onRow || inUseRow) return;
        removed = {L"menu_Modify", L"menu_Delete"};
    }
    // The point is in client coordinates as long as it is compared with controls; the menu is a
    // window of its own and gets screen coordinates.
    win::POINT screen = at;
    win::ClientToScreen(hwnd_, &screen);
    rowMenu_ = RowMenu()->Open(this, list_, screen, removed);
}

// Opens the menu beside the panel, unless the last one is still open. Logging in or out changes
// the entries, so the description is built anew for each opening.
void CUserSettingsWnd::OpenUserMenu() {
    if (userMenu_ != nullptr && win::IsWindow(userMenu_)) return;
    if (app_ == nullptr) return;
    std::wstring description;
    if (app_->loggedIn) {
        // The name is a label: it can neither end early nor add items or commands.
        description = L"{[" + MenuSafeLabel(app_->GetLoggedInUser()) +
                      L"]=8(skin\\zq_menu_user.png),[注销用户]=7,[帮助]={[帮助指南]=21,[反馈]=22}2,"
                      L"[设置]=3(skin\\zq_menu_setting.png),[关于柯洛]=23,[关闭界面]=6}";
    } else {
        // An entry is [label]=id with an optional icon in brackets. A submenu stands in braces
        // before the id of its parent: the help entry has id 2 and holds 21 and 22.
        description = L"{[登录/注册]=1(skin\\zq_menu_user.png),[帮助]={[帮助指南]=21,[反馈]=22}2,"
                      L"[设置]=3(skin\\zq_menu_setting.png),[关于柯洛]=23,[关闭界面]=6}";
    }
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    // Four pixels right of the panel and level with its top: a right edge at 330 puts the menu's
    // point at 334.
    userMenu_ = GetBoxOpeners().trayMenu->Open(box_, app_, description, win::POINT{r.right + 4, r.top});
}

// Rebuilds the list for the text in the query field. This runs on every text change, so it also
// closes an embedded form and forgets the hot row, whose number would point at a different item
// afterwards.
void CUserSettingsWnd::Filter() {
    dui::CControlUI* edit = Find(L"queryEdt");
    hotRow_ = -1;
    ShowList(true, false);
    if (viewCode_ == 0 || edit == nullptr || app_ == nullptr) return;
    const std::wstring text = edit->GetText();
    // No real query: the whole view is shown again.
    if (text.empty() || text == kFilterPlaceholder) {
        FillList(viewCode_, false);
        return;
    }
    // The in-use view lists the matches not in use first, the more view those in use first.
    const bool inUseBit = (viewCode_ & 1) != 0;
    // Two searches, appended one after the other. With the in-use bit set the flag runs false,
    // then true; in the more view it runs true, then false.
    for (bool enabledOnly : {!inUseBit, inUseBit}) {
        // Fresh for each pass, or the matches of the first would be added twice.
        std::vector<Iinfo*> matches;
        app_->settings->SearchItems(text, ITEM_KIND_WEB, matches, enabledOnly);
        for (Iinfo* item : matches)
            if (item != nullptr) AddRow(*item, list_, ITEM_KIND_WEB);
    }
    if ((viewCode_ & 3) == 2) AddAddRow();
}

// Handles the events of all controls, told apart by type and then by the sender's name. Several
// branches return early, so code added after the chain would not run for them.
void CUserSettingsWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.pSender == nullptr || app_ == nullptr) return;
    const std::wstring type = msg.sType, name = msg.pSender->GetName();
    if (type == L"timer" && name == L"bodyCtn") {
        // The step goes up before it is used, as StartFade has already shown colour 0. The sixth
        // tick reaches step 6, the last of seven colours, and the check below then stops the timer
        // and sets -1. A tick arriving after that changes no colour.
        if (fadeStep_ >= 0 && ++fadeStep_ < static_cast<int>(std::size(kFadeColours)))
            msg.pSender->SetForeColor(kFadeColours[fadeStep_]);
        if (fadeStep_ < 0 || fadeStep_ + 1 >= static_cast<int>(std::size(kFadeColours))) {
            m_PaintManager.KillTimer(msg.pSender, kFadeTimer);
            fadeStep_ = -1;
        }
    } else if (type == L"click") {
        if (name == L"existBtn" || name == L"moreItemBtn") {
            const int view = name == L"existBtn" ? VIEW_IN_USE : VIEW_MORE;
            // A click on the tab already shown does not reload the list or restart the fade.
            if (viewCode_ != view) {
                if (view == VIEW_MORE) CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_GUIDE_STEP, 4, 0);
                viewCode_ = view;
                FillList(view, true);
            }
            hotRow_ = -1;
        } else if (name == L"imgBtn") {
            // The last row is left out of the unmarking: it is the add row just clicked. With five
            // rows, rows 0 to 3 are unmarked.
            ShowEmbeddedWindow(0x211, 1, -1);
            msg.pSender->SetText(L"");
            if (list_ != nullptr)
                for (int i = 0; i + 1 < list_->GetCount(); ++i) SetRowColour(i, kUnmarked);
        } else if (name == L"userBtn") {
            // The user found the button: its guide step is done.
            if ((app_->settings->GetInt(L"FIRST_PROMPT") & 8) == 0 && !IsWindowCovered(hwnd_, true)) {
                // FIRST_PROMPT is a set of bits, one for a guide step, so the new bit is or-ed in
                // and the others stay: 16 becomes 24.
                CloseGuideSteps(app_, 3, 3);
                app_->settings->SetInt(L"FIRST_PROMPT", app_->settings->GetInt(L"FIRST_PROMPT") | 8);
                win::SetWindowPos(hwnd_, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
            }
            OpenUserMenu();
        }
    } else if (type == L"itemclick") {
        // With wParam 0 the row only becomes the hot one; nothing is selected and the channel
        // stays.
        if (msg.wParam == 0) {
            hotRow_ = list_ != nullptr ? list_->GetItemIndex(msg.pSender) : -1;
            return;
        }
        if (list_ == nullptr) return;
        // The old mark goes before selectedRow_ changes, since its row number is lost after that.
        if (selectedRow_ >= 0) SetRowColour(selectedRow_, kUnmarked);
        const int row = list_->GetItemIndex(msg.pSender);
        // A sender that is not itself a row has no index, so the list's current selection is used.
        selectedRow_ = row >= 0 ? row : list_->GetCurSel();
        hotRow_ = selectedRow_;
        // In the more view a click selects and goes no further; switching the channel is for
        // channels in use.
        if (viewCode_ != VIEW_IN_USE) return;
        int kind = 0;
        const std::wstring id = GetRowId(selectedRow_, &kind);
        if (id.empty()) return;
        SetRowColour(selectedRow_, kMarked);
        if (app_->GetSearchService() != nullptr && app_->GetSearchService()->FindItemById(kind, id.c_str()) == nullptr)
            return;  // the store was reloaded meanwhile: the row's channel is gone
        app_->AddHistory(id, 0x15);
        app_->SetWebChannel(id.c_str());
        // Posted, so the box acts on it after this notification has finished.
        if (boxHwnd_ != nullptr) win::PostMessageW(boxHwnd_, win::WM_NCLBUTTONUP, 0, 0);
    } else if (type == L"itemhot") {
        const int row = static_cast<int>(msg.wParam);
        // While a row menu is open, hotRow_ stays at the row the menu was opened for, because the
        // menu's commands act on hotRow_. The pointer can still pass over other rows: the kept row
        // is sent a leave event, and the row under the pointer is coloured below.
        if (rowMenu_ == nullptr || !win::IsWindow(rowMenu_)) {
            hotRow_ = row;
        } else if (hotRow_ >= 0 && hotRow_ != row && list_ != nullptr && hotRow_ < list_->GetCount()) {
            dui::TEventUI leave;
            leave.Type = dui::UIEVENT_MOUSELEAVE;
            leave.pSender = list_->GetItemAt(hotRow_);
            list_->GetItemAt(hotRow_)->DoEvent(leave);
        }
        SetRowColour(row, kMarked);
    } else if (type == L"itemleave") {
        const int row = static_cast<int>(msg.wParam);
        // The selected row keeps its mark when the pointer leaves it.
        if (row != selectedRow_) SetRowColour(row, kUnmarked);
    } else if ((type == L"setfocus" || type == L"editsetfocus") && name == L"queryEdt") {
        auto* edit = static_cast<dui::CEditUI*>(msg.pSender);
        // The placeholder makes way for typing, with the colours changed to match. Any other text
        // is a query left from before, and its matches are listed again.
        if (edit->GetText() == kFilterPlaceholder) {
            edit->SetTextColor(0xFF000000);
            edit->SetText(L"");
            edit->SetBkColor(0xFFFFFFFF);
            if (dui::CControlUI* c = Find(L"queryCtn")) c->SetBkColor(0xFFFFFFFF);
        } else {
            Filter();
        }
    } else if (type == L"editkillfocus" && name == L"queryEdt") {
        auto* edit = static_cast<dui::CEditUI*>(msg.pSender);
        // Left empty, the field gets the placeholder and its colours back; a typed query stays.
        if (edit->GetText().empty()) {
            edit->SetTextColor(0xFFFFFFFF);
            edit->SetText(kFilterPlaceholder);
            edit->SetBkColor(0xFF6AB0FD);
            if (dui::CControlUI* c = Find(L"queryCtn")) c->SetBkColor(0xFF6AB0FD);
        }
        m_PaintManager.SetFocus(nullptr);
    } else if (type == L"textchanged" && name == L"queryEdt") {
        Filter();
    } else if (type == L"arrowdown") {
        // Stops at the last row: with four rows and hotRow_ 3, 3 + 1 equals the count. With no hot
        // row, -1 + 1 makes the first row hot.
        if (list_ != nullptr && list_->GetCount() > 0 && hotRow_ + 1 != list_->GetCount()) MoveHotRow(hotRow_ + 1);
    } else if (type == L"arrowup") {
        if (list_ != nullptr && list_->GetCount() > 0 && hotRow_ != 0 && hotRow_ != -1) MoveHotRow(hotRow_ - 1);
    } else if (type == L"return") {
        int kind = 0;
        // Enter works on the hot row, not the selected one: it runs a query made of the item's
        // prompt and a space. Without a hot row the id is empty and nothing happens.
        const std::wstring id = GetRowId(hotRow_, &kind);
        if (id.empty() || list_ == nullptr || list_->GetCount() == 0 || viewCode_ != VIEW_IN_USE) return;
        const Iinfo* item =
            app_->GetSearchService() != nullptr ? app_->GetSearchService()->FindItemById(kind, id.c_str()) : nullptr;
        if (item == nullptr) return;
        const std::wstring text = item->prompt + L" ";
        app_->RunQuery(text.c_str(), {}, 1, -2, true);
        if (boxHwnd_ != nullptr) win::PostMessageW(boxHwnd_, win::WM_NCLBUTTONUP, 0, 0);
        // The full list returns in place of the filtered one.
        FillList(viewCode_, false);
        list_->SetFocus();
        // When the query field sent the event, it is emptied and then told it lost the focus, so
        // the branch for editkillfocus puts the placeholder back.
        msg.pSender->SetText(L"");
        m_PaintManager.SendNotify(msg.pSender, L"editkillfocus");
    } else if (type == L"menu") {
        ShowRowMenu(msg.ptMouse);
    } else if (type == L"menu_create") {
        // Leave and enter go to the same row, which marks it again as the one the menu belongs to.
        MoveHotRow(hotRow_);
    } else if (type == L"menu_Modify" || type == L"menu_AddToList") {
        ShowEmbeddedWindow(0x211, type == L"menu_Modify" ? 2 : 3, hotRow_);
        rowMenu_ = nullptr;
    } else if (type == L"menu_Delete") {
        int kind = 0;
        const std::wstring id = GetRowId(hotRow_, &kind);
        rowMenu_ = nullptr;
        if (id.empty()) return;
        // Deleting the current channel needs a confirmation, and the work goes on in
        // DeleteCurrentConfirmed when the answer comes as a message. Other channels are deleted at
        // once.
        if (id == app_->GetCurrentWebChannel()) {
            // Remember the row asked about: clicks may reach the panel before the answer.
            pendingDeleteId_ = id;
            pendingDeleteKind_ = kind;
            auto* question = new ConfirmWnd(hwnd_, 2);
            // Created without WS_VISIBLE, so the question appears only once it has its id, its
            // texts and its place.
            if (question->Create(hwnd_, L"确认", 0x96C80000 & ~win::WS_VISIBLE, 0, 0, 0, 0, 0) != nullptr) {
                question->SetConfirmId(CONFIRM_ID_DELETE_ENGINE);
                question->SetTexts(L"删除默认引擎", L"是否删除默认搜索？删除后需要重新设置默认搜索");
                question->CenterOnScreen();
                question->ShowWindow(true, false);
            }
            return;
        }
        DeleteItem(id, viewCode_, kind);
        FillList(viewCode_, false);
    } else if (type == L"controlhot" || type == L"controlleave") {
        // The user button's step (bit 8) and the user label's (bit 16) show while the
        // pointer is over what they point at; the first hover asks the box for them.
        const int firstPrompt = app_->settings->GetInt(L"FIRST_PROMPT");
        const bool hot = type == L"controlhot";
        if (hot && name == L"userBtn" && (firstPrompt & 8) == 0) {
            if (!HoverGuideStep(app_, 3, true)) CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_GUIDE_STEP, 8, 0);
        } else if (hot && name == L"userLbl" && (firstPrompt & 16) == 0) {
            if (!HoverGuideStep(app_, 4, true)) CApp::SendToWindows(MSG_TARGET_MAIN, app_, UM_GUIDE_STEP, 16, 0);
        } else if (!hot) {
            // The button's step is tied to the button alone and ends as soon as the pointer leaves
            // it.
            if (name == L"userBtn" && (firstPrompt & 8) == 0) HoverGuideStep(app_, 3, false);
            win::POINT cursor{};
            win::GetCursorPos(&cursor);
            win::RECT r{};
            win::GetWindowRect(hwnd_, &r);
            // The label's step lasts longer: leaving the label is not enough while the pointer is
            // still in the panel. It ends when the caption band reports the leave or the pointer
            // is outside the window.
            if ((name == L"captionCtn" || !win::PtInRect(&r, cursor)) && (firstPrompt & 16) == 0)
                HoverGuideStep(app_, 4, false);
        }
    }
}

// Finishes the deletion that menu_Delete began. The id is taken and cleared first, so a second
// confirmation finds it empty and does nothing.
void CUserSettingsWnd::DeleteCurrentConfirmed() {
    const std::wstring id = pendingDeleteId_;
    const int kind = pendingDeleteKind_;
    pendingDeleteId_.clear();
    if (id.empty() || app_ == nullptr) return;
    DeleteItem(id, viewCode_, kind);
    // The box's channel goes with the store's: the next query must not run the gone channel.
    app_->SetWebChannel(L"");
    FillList(viewCode_, false);
}

// Notes the panel's top left corner in screen coordinates, in the settings in memory; saving is up
// to the caller. It needs a window that still exists and a non-null app_, which both callers
// check.
void CUserSettingsWnd::StorePosition() {
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    app_->settings->SetInt(L"USERSETTING_SIZE_TOP", static_cast<int>(r.top));
    app_->settings->SetInt(L"USERSETTING_SIZE_LEFT", static_cast<int>(r.left));
}

// Cases that return keep the message from the base class; those that break let it do its own work
// afterwards.
dui::LRESULT CUserSettingsWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
    case UM_COMMIT_FIELDS:
        // An exit's save (and its one upload, before the quit report) carries where
        // the panel stands.
        if (app_ != nullptr) StorePosition();
        return 0;
    case win::WM_DESTROY: {
        if (app_ != nullptr) {
            // The position goes in before the settings are saved below, and while the window still
            // has a rectangle.
            StorePosition();
            app_->UnregisterWindow(hwnd_);
            // Closed by the program's end, the panel's place was saved and uploaded
            // with the rest before the quit report: it is only kept locally now, or
            // the end would wait for a second upload.
            if (app_->IsExiting()) app_->SaveSettingsLocally();
            else app_->SaveSettings();
            // The steps that point at the panel go with it.
            CloseGuideSteps(app_, 1, 4);
        }
        if (dui::CControlUI* body = Find(L"bodyCtn")) m_PaintManager.KillTimer(body);
        break;
    }
    case win::WM_MOVE:
        // The panel's steps move with it.
        for (int step = 1; step <= 4; ++step) FollowGuideWindow(app_, step, hwnd_);
        break;
    case win::WM_ACTIVATE:
    case win::WM_ACTIVATEAPP:
    case win::WM_NCACTIVATE:
        // Activation can change how the windows lie, so the guide steps are placed again through
        // the WM_MOVE case. Posting lets the activation finish first. The zero lParam does no
        // harm, as FollowGuideWindow is given the window itself.
        win::PostMessageW(hwnd_, win::WM_MOVE, 0, 0);
        break;
    case win::WM_NCMOUSEMOVE:
        // The caption band drags the panel, yet the pointer still reaches the user label
        // there: its hover (the guide step, the tooltip) comes as over any control.
        PassCaptionMouseMove(lParam);
        break;
    case win::WM_MOUSEACTIVATE:
        // A click in the panel works without making it the active window.
        return win::MA_NOACTIVATE;
    case win::WM_NCRBUTTONDOWN:
        // A right click on the non-client area closes the panel, but only as a press followed by a
        // release: a release whose press fell elsewhere finds the flag false.
        closePending_ = true;
        return 0;
    case win::WM_NCRBUTTONUP:
        if (closePending_) {
            closePending_ = false;
            if (app_ != nullptr) {
                CloseGuideSteps(app_, 4, 4);
                CSettings& s = *app_->settings;
                // Closing the panel this way counts steps 3 and 4 as done: bits 8 and 16 turn 0
                // into 24, and their hover prompts are not asked for again.
                s.SetInt(L"FIRST_PROMPT", s.GetInt(L"FIRST_PROMPT") | 8);
                s.SetInt(L"FIRST_PROMPT", s.GetInt(L"FIRST_PROMPT") | 16);
            }
            win::SetFocus(hwnd_);
            Close(0);
            if (boxHwnd_ != nullptr) win::PostMessageW(boxHwnd_, win::WM_NCLBUTTONUP, 0, 0);
        }
        return 0;
    case win::WM_KEYDOWN: {
        // Keys steer the list only while it is on view, not while a form covers it.
        const bool listShown = list_ != nullptr && list_->IsVisible() && Find(L"showCtn")->IsVisible();
        if (m_PaintManager.GetFocus() != nullptr && listShown &&
            (wParam == win::VK_DOWN || wParam == win::VK_UP || wParam == win::VK_RETURN)) {
            // The key is passed to Notify as an event of the list, so it takes the same path as
            // one sent by a control.
            dui::TNotifyUI n;
            n.sType = wParam == win::VK_DOWN ? L"arrowdown" : wParam == win::VK_UP ? L"arrowup" : L"return";
            n.pSender = list_;
            Notify(n);
        }
        return 0;
    }
    case UM_SETTINGS_RELOADED:
        // The rows were built from the earlier store, so the list is read again, starting with the
        // in-use view.
        ResetView();
        return 0;
    case UM_CONFIRM_OK:
        if (lParam == CONFIRM_ID_DELETE_ENGINE) DeleteCurrentConfirmed();
        return 0;
    case UM_LOGIN_DONE:
        // The settings are uploaded only for an lParam of 0.
        if (lParam == 0) UploadSettings();
        return 0;
    case kLoggedOut:
        return 0;
    default:
        break;
    }
    return CBaseShadowWnd::HandleMessage(msg, wParam, lParam);
}

dui::LRESULT CUserSettingsWnd::OnNcHitTest(dui::UINT, dui::WPARAM, dui::LPARAM lParam, dui::BOOL& bHandled) {
    // Marked as handled, so the result of the caption band test is final.
    bHandled = TRUE;
    return CaptionBandHitTest(hwnd_, m_PaintManager, lParam);
}

// The panel frees itself here, so it must be created with new, and nobody may use its pointer once
// the window is gone. The base class does its part first, and nothing may touch a member after the
// delete.
void CUserSettingsWnd::OnFinalMessage(dui::HWND hwnd) {
    if (app_ != nullptr) app_->UnregisterWindow(hwnd);
    CBaseShadowWnd::OnFinalMessage(hwnd);
    delete this;
}
