// The user panel and its item editor on the real box with the shipped settings:
// the two views, the filter order, the add row, deleting with a question answered
// after another row was clicked, the upload after a login, and the editor's rules.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "core/window_messages.h"
#include "core/window_utils.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/toolkit/rich_edit.h"
#include "platform/toolkit/scroll_bar.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/shell.h"
#include "query/search_service.h"
#include "tests/programs/box_test_env.h"
#include "tests/programs/windows_test_env.h"
#include "tests/support/temp_dir.h"
#include "ui/box_openers.h"
#include "ui/dialog_menus.h"
#include "ui/dialog_openers.h"
#include "ui/item_form.h"
#include "ui/sign_wnd.h"
#include "ui/simple_setting_wnd.h"
#include "ui/user_settings_wnd.h"

namespace {

CUserSettingsWnd* OpenPanel(BoxTestEnv& t, int flags = 0) {
    InstallDialogOpeners();
    t.box().ShowUserPanel(flags, false, false);
    t.Pump();
    auto found = WindowsOfClass(L"UserSettingWnd");
    if (found.size() != 1) return nullptr;
    return dynamic_cast<CUserSettingsWnd*>(t.app().FindWindowObject(found[0]));
}

std::vector<std::wstring> RowIds(CUserSettingsWnd* p) {
    std::vector<std::wstring> ids;
    for (int i = 0; i < p->GetList()->GetCount(); ++i) ids.push_back(p->GetRowId(i, nullptr));
    return ids;
}

win::RECT RectOf(win::HWND h) {
    win::RECT r{};
    win::GetWindowRect(h, &r);
    return r;
}

dui::CControlUI* Find(CUserSettingsWnd* p, const wchar_t* name) { return p->GetPaintManager()->FindControl(name); }

void SwitchOff(CApp& app, const wchar_t* id) {
    app.GetSettings().SetItemEnabled(*app.GetSettings().FindWebShortById(id), ITEM_KIND_WEB, L"0");
}

dui::DWORD Mark(CUserSettingsWnd* p, int row) {
    return p->GetPaintManager()->FindSubControlByName(p->GetList()->GetItemAt(row), L"hotCtrl")->GetBkColor();
}

// The form the box opens to keep a site (its address the box's text), when it is the only one.
CSimpleSettingWnd* OpenedSiteEditor(BoxTestEnv& t) {
    t.box().ShowSimpleSetting();
    t.Pump();
    auto found = WindowsOfClass(L"SimpleSettingWnd");
    if (found.size() != 1) return nullptr;
    return dynamic_cast<CSimpleSettingWnd*>(t.app().FindWindowObject(found[0]));
}

}  // namespace

TEST(UserPanel, TheTwoViewsAndTheAddRow) {
    BoxTestEnv t;
    SwitchOff(t.app(), L"WS_S_2");
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetViewCode(), VIEW_IN_USE);
    std::vector<std::wstring> ids = RowIds(p);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), L"WS_S_2"), 0);
    ASSERT_GE(p->GetSelectedRow(), 0);
    EXPECT_EQ(ids[static_cast<size_t>(p->GetSelectedRow())], L"WS_S_3");
    EXPECT_EQ(Mark(p, p->GetSelectedRow()), 0xFF3B89DCu);

    Find(p, L"moreItemBtn")->Activate();
    t.Pump();
    EXPECT_EQ(p->GetViewCode(), VIEW_MORE);
    ids = RowIds(p);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), L"WS_S_2"), 1);
    // The last row is the add row; rows in use carry the "added" mark.
    dui::CControlUI* last = p->GetList()->GetItemAt(p->GetList()->GetCount() - 1);
    EXPECT_NE(p->GetPaintManager()->FindSubControlByName(last, L"imgBtn"), nullptr);
    EXPECT_TRUE(p->GetPaintManager()->FindSubControlByName(last, L"imgBtn")->IsVisible());
    int inUse = 0;
    for (int i = 0; i + 1 < p->GetList()->GetCount(); ++i)
        inUse += p->GetPaintManager()->FindSubControlByName(p->GetList()->GetItemAt(i), L"usingLbl")->IsVisible();
    EXPECT_EQ(inUse, p->GetList()->GetCount() - 2);
    // Its button opens the add form over the list.
    p->GetPaintManager()->FindSubControlByName(last, L"imgBtn")->Activate();
    t.Pump();
    ASSERT_NE(p->GetEditor(), nullptr);
    EXPECT_EQ(p->GetEditor()->GetAction(), 1);
    EXPECT_FALSE(Find(p, L"showCtn")->IsVisible());
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

TEST(UserPanel, TheFilterListsMatchesNotInUseFirstInTheInUseView) {
    BoxTestEnv t;
    SwitchOff(t.app(), L"WS_S_17");  // 英汉翻译, off
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    dui::CControlUI* edit = Find(p, L"queryEdt");
    edit->SetText(L"翻译");
    p->GetPaintManager()->SendNotify(edit, L"textchanged");
    t.Pump();
    std::vector<std::wstring> ids = RowIds(p);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], L"WS_S_17");
    EXPECT_NE(std::find(ids.begin(), ids.end(), L"WS_S_18"), ids.end());
    // The placeholder or an empty filter gives the whole view again.
    const size_t whole = [&] {
        edit->SetText(L"检索");
        p->GetPaintManager()->SendNotify(edit, L"textchanged");
        return RowIds(p).size();
    }();
    edit->SetText(L"");
    p->GetPaintManager()->SendNotify(edit, L"textchanged");
    EXPECT_EQ(RowIds(p).size(), whole);
    EXPECT_GT(whole, ids.size());
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

TEST(UserPanel, ADeleteAnsweredAfterAnotherRowWasClickedDeletesTheRowAskedAbout) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    std::vector<std::wstring> ids = RowIds(p);
    const int current = p->GetSelectedRow();
    ASSERT_EQ(ids[static_cast<size_t>(current)], L"WS_S_3");
    p->MoveHotRow(current);
    p->GetPaintManager()->SendNotify(p->GetList(), L"menu_Delete");
    t.Pump();
    ASSERT_EQ(WindowsOfClass(L"ConfirmDlg").size(), 1u);
    EXPECT_EQ(p->PendingDeleteId(), L"WS_S_3");
    // Meanwhile the user clicks another row (which makes it the current channel too).
    p->GetPaintManager()->SendNotify(p->GetList()->GetItemAt(0), L"itemclick", 1, 0);
    t.Pump();
    EXPECT_EQ(t.app().GetCurrentWebChannel(), ids[0]);
    win::SendMessageW(p->GetHWND(), UM_CONFIRM_OK, 0, 1025);
    t.Pump();
    EXPECT_EQ(t.app().GetSettings().FindWebShortById(L"WS_S_3")->flag, L"0");
    EXPECT_EQ(t.app().GetSettings().FindWebShortById(ids[0].c_str())->flag, L"1");
    // The box's current channel went with the store's: the clicked one is no longer current.
    EXPECT_NE(t.app().currentWebChannelId, ids[0]);
    EXPECT_NE(t.app().GetSettings().GetString(L"WEB_SHORT_CURRENT"), ids[0]);
    ids = RowIds(p);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), L"WS_S_3"), 0);
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

TEST(UserPanel, DeleteItemSwitchesBuiltInChannelsOffAndRemovesUserOnes) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    CSettings& s = t.app().GetSettings();
    channel_info mine = NewChannelRecord(ITEM_KIND_WEB, L"我的", L"wd", L"http://x.example/?q=%1", L"");
    s.AddUserItem(mine, ITEM_KIND_WEB);
    ASSERT_NE(mine.id.find(L"_U_"), std::wstring::npos);
    const struct {
        std::wstring id;
        int view;
        bool stored;
        const wchar_t* flag;
    } cases[] = {{L"WS_S_4", VIEW_IN_USE, true, L"0"}, {mine.id, VIEW_IN_USE, false, nullptr}, {L"", VIEW_IN_USE, true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.id));
        p->DeleteItem(c.id, c.view, ITEM_KIND_WEB);
        if (c.id.empty()) continue;
        channel_info* found = s.FindWebShortById(c.id.c_str());
        EXPECT_EQ(found != nullptr, c.stored);
        if (found != nullptr && c.flag != nullptr) {
            EXPECT_EQ(found->flag, c.flag);
            EXPECT_EQ(found->name, L"搜狗");  // switched off, not emptied
        }
    }
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

TEST(UserPanel, ALoginWithoutSettingsUploadsThem) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    win::SendMessageW(p->GetHWND(), UM_LOGIN_DONE, 0, 1);
    auto names = t.env().SentNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), L"SettingComm"), 0);
    win::SendMessageW(p->GetHWND(), UM_LOGIN_DONE, 0, 0);
    names = t.env().SentNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), L"SettingComm"), 1);
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

// The program's end with a user logged in and the panel open uploads the settings
// once, before the quit report, with the panel's place in them: the panel that
// ends afterwards does not start a second upload that the end would wait for.
TEST(UserPanel, TheExitWithThePanelOpenUploadsOnceBeforeTheQuitReport) {
    BoxTestEnv t;
    t.app().loggedIn = true;
    t.app().userName = L"alice";
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    const win::HWND panel = p->GetHWND();
    win::SetWindowPos(panel, nullptr, 123, 45, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    t.app().GetSettings().SetInt(L"BOX_SIZE_TOP", 7);  // a change of the user's before the end
    const size_t before = t.env().SentNames().size();
    t.app().ExitProgram();
    EXPECT_TRUE(t.Pump());  // up to the quit the exit posted
    // The windows that are left end after the loop.
    if (win::IsWindow(panel)) win::DestroyWindow(panel);
    t.Pump();
    auto names = t.env().SentNames();
    names.erase(names.begin(), names.begin() + static_cast<long>(before));
    ASSERT_EQ(std::count(names.begin(), names.end(), L"SettingComm"), 1) << names.size();
    const auto upload = std::find(names.begin(), names.end(), L"SettingComm");
    const auto quit = std::find(names.begin(), names.end(), L"QuitComm");
    ASSERT_NE(quit, names.end());
    EXPECT_LT(upload, quit);
    EXPECT_EQ(t.app().GetSettings().GetInt(L"USERSETTING_SIZE_LEFT"), 123);
    EXPECT_EQ(t.app().GetSettings().GetInt(L"USERSETTING_SIZE_TOP"), 45);
}

// 登录/注册 asked for again (from the tray, the panel's menu) raises the form that is
// open, with the account already typed in it.
TEST(UserPanel, AskingForTheSignInFormAgainKeepsTheOpenOneAsItIs) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    t.box().ShowUserPanel(0x111, false, false);
    t.Pump();
    ASSERT_NE(p->GetSignWindow(), nullptr);
    const win::HWND sign = p->GetSignWindow()->GetHWND();
    dui::CControlUI* account = p->GetSignWindow()->GetPaintManager()->FindControl(L"accountEdit");
    account->SetText(L"a@b.cn");
    for (int again = 0; again < 2; ++again) {
        t.box().ShowUserPanel(0x111, false, false);
        t.Pump();
        ASSERT_TRUE(win::IsWindow(sign)) << again;
        EXPECT_EQ(p->GetSignWindow()->GetHWND(), sign);
        EXPECT_EQ(p->GetSignWindow()->GetPaintManager()->FindControl(L"accountEdit")->GetText(), L"a@b.cn");
    }
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

// Asked for again while it stands uncovered but another window has the keyboard
// (another program's, or the panel left on another desktop), the panel comes
// forward with it.
TEST(UserPanel, AskingForTheOpenPanelAgainActivatesIt) {
    BoxTestEnv t;
    CUserSettingsWnd* panel = OpenPanel(t);
    ASSERT_NE(panel, nullptr);
    const win::RECT r = RectOf(panel->GetHWND());
    // Beside the panel, not over it.
    const win::HWND other = MakeOtherWindow(r.right + 20, r.top);
    win::SetForegroundWindow(other);
    t.Pump();
    ASSERT_FALSE(IsWindowCovered(panel->GetHWND(), false));
    ASSERT_EQ(win::GetForegroundWindow(), other);
    t.box().ShowUserPanel(0, false, false);
    t.Pump();
    EXPECT_EQ(win::GetForegroundWindow(), panel->GetHWND());
    EXPECT_EQ(WindowsOfClass(L"UserSettingWnd").size(), 1u);
    win::DestroyWindow(other);
}

TEST(UserPanel, TheSignInFormOpensEmbeddedAndTheListComesBack) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    t.box().ShowUserPanel(0x111, false, false);
    t.Pump();
    ASSERT_NE(p->GetSignWindow(), nullptr);
    EXPECT_TRUE(win::IsWindow(p->GetSignWindow()->GetHWND()));
    EXPECT_TRUE(Find(p, L"addingCtn")->IsVisible());
    win::HWND sign = p->GetSignWindow()->GetHWND();
    // The form lies on its host, above the panel's view buttons, and its two links show whole.
    const win::RECT form = RectOf(sign), panel = RectOf(p->GetHWND());
    win::POINT buttons{0, Find(p, L"btnCtn")->GetPos().top};
    win::ClientToScreen(p->GetHWND(), &buttons);
    EXPECT_LE(form.bottom, buttons.y);
    for (const wchar_t* link : {L"signupBtn", L"pwdLostBtn"}) {
        const win::RECT r = p->GetSignWindow()->GetPaintManager()->FindControl(link)->GetPos();
        win::POINT bottom{r.left, r.bottom};
        win::ClientToScreen(sign, &bottom);
        EXPECT_GT(r.bottom, r.top) << link;
        EXPECT_LE(bottom.y, form.bottom) << link;
        EXPECT_LE(bottom.y, panel.bottom) << link;
    }
    p->ShowList(true, true);
    t.Pump();
    EXPECT_FALSE(win::IsWindow(sign));
    EXPECT_TRUE(Find(p, L"showCtn")->IsVisible());
    EXPECT_GT(p->GetList()->GetCount(), 0);
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

// An address longer than its field scrolls in it, so every line of it can be seen
// whole rather than the last one cut off at the field's edge.
TEST(ItemEditor, ALongAddressScrollsInItsField) {
    BoxTestEnv t;
    InstallDialogOpeners();
    const std::wstring address = L"http://site.example/" + std::wstring(300, L'a') + L"/end";
    GetBoxOpeners().itemEditor->OpenSiteEditor(&t.box(), &t.app(), nullptr, address);
    t.Pump();
    auto found = WindowsOfClass(L"SimpleSettingWnd");
    ASSERT_EQ(found.size(), 1u);
    auto* e = dynamic_cast<CSimpleSettingWnd*>(t.app().FindWindowObject(found[0]));
    ASSERT_NE(e, nullptr);
    auto* field = static_cast<dui::CRichEditUI*>(e->GetPaintManager()->FindControl(L"addrRedt"));
    ASSERT_EQ(field->GetText(), address);
    const win::RECT box = field->GetPos();
    EXPECT_GT(field->GetContentHeight(), box.bottom - box.top);
    ASSERT_NE(field->GetVerticalScrollBar(), nullptr);
    EXPECT_TRUE(field->GetVerticalScrollBar()->IsVisible());
    EXPECT_GE(field->GetScrollRange().cy, field->GetContentHeight() - (box.bottom - box.top) - 1);
    win::DestroyWindow(found[0]);
    t.Pump();
}

TEST(ItemEditor, Validation) {
    BoxTestEnv t;
    CApp& app = t.app();
    const std::wstring address = L"http://x.example/?q=%1", empty, placeholder = L"地址";
    const std::wstring percentS = L"example.com/x?q=%s", page = L"http://x.example/home";
    const std::wstring hint = L"请在地址中用%1标出查询词的位置";
    const struct {
        const wchar_t* prompt;
        const wchar_t* ownId;
        const std::wstring* address;
        const std::wstring note;
        int kind = ITEM_KIND_WEB;
    } cases[] = {
        {L"", L"", &address, L"请输入引导符"},
        {L"名称/引导符", L"", &empty, L"请输入引导符"},
        {L"   ", L"", &address, L"请输入引导符"},
        {L"bd", L"", &address, L"该项目已经被百度占用"},
        {L"BD ", L"", &address, L"该项目已经被百度占用"},
        {L"bd", L"WS_S_3", &address, L""},
        {L"newkey", L"", &empty, L"请输入地址"},
        {L"newkey", L"", &placeholder, L"请输入地址"},
        {L"newkey", L"", nullptr, L""},
        {L" NewKey ", L"", &address, L""},
        // a search address must say where the query goes
        {L"newkey", L"", &percentS, hint},
        {L"newkey", L"", &page, hint},
        {L"newkey", L"", &percentS, L"", ITEM_KIND_SITE},
        {L"newkey", L"", &page, L"", ITEM_KIND_APP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.prompt) + " " + (c.address ? WideToUtf8(*c.address) : "(hidden)"));
        EXPECT_EQ(CheckItemFields(&app, c.kind, c.prompt, c.ownId, c.address), c.note);
    }
    const channel_info web = NewChannelRecord(ITEM_KIND_WEB, L"N", L" NewKey ", address, L"A");
    EXPECT_EQ(web.prompt, L"newkey");
    EXPECT_EQ(web.class_, L"WebCustom");
    EXPECT_EQ(web.img, L"default.png");
    // The skin has the row's picture of a new item and the box's small one.
    for (const std::wstring& name : {web.img, NewAppRecord(L"N", L"K", L"/usr/bin/x", L"").img}) {
        const std::string image = KELO_BINARY_DIR "/bin/skin/img/" + WideToUtf8(name);
        EXPECT_FALSE(kelo_test::ReadFileBytes(image).empty()) << image;
        const std::string small = image.substr(0, image.rfind('.')) + "_s.png";
        EXPECT_FALSE(kelo_test::ReadFileBytes(small).empty()) << small;
    }
    EXPECT_EQ(web.flag, L"1");
    EXPECT_EQ(web.api, address);
    EXPECT_EQ(NewChannelRecord(ITEM_KIND_SITE, L"N", L"k", address, L"").class_, L"WebChannel");
    EXPECT_EQ(NewAppRecord(L"N", L"K", L"/usr/bin/x", L"").locate, L"/usr/bin/x");
}

TEST(ItemEditor, EmbeddedItAddsAndModifiesThroughThePanel) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    // A built-in channel opened for modifying hides its address and keeps it.
    const int row = p->GetSelectedRow();
    p->ShowEmbeddedWindow(0x211, 2, row);
    t.Pump();
    CSimpleSettingWnd* e = p->GetEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->GetPaintManager()->FindControl(L"addrCtn")->IsVisible());
    const std::wstring api = t.app().GetSettings().FindWebShortById(L"WS_S_3")->api;
    e->GetPaintManager()->FindControl(L"tagEdt")->SetText(L" BDX ");
    e->GetPaintManager()->FindControl(L"addEnterBtn")->Activate();
    t.Pump();
    EXPECT_EQ(t.app().GetSettings().FindWebShortById(L"WS_S_3")->prompt, L"bdx");
    EXPECT_EQ(t.app().GetSettings().FindWebShortById(L"WS_S_3")->api, api);
    EXPECT_EQ(p->GetEditor(), nullptr);

    // A blank prompt refuses and keeps the form open.
    p->ShowEmbeddedWindow(0x211, 1, -1);
    t.Pump();
    e = p->GetEditor();
    ASSERT_NE(e, nullptr);
    e->GetPaintManager()->FindControl(L"tagEdt")->SetText(L"  ");
    e->GetPaintManager()->FindControl(L"addrRedt")->SetText(L"http://y.example/%1");
    e->GetPaintManager()->FindControl(L"addEnterBtn")->Activate();
    t.Pump();
    EXPECT_EQ(p->GetEditor(), e);
    EXPECT_TRUE(e->GetPaintManager()->FindControl(L"noteCtn")->IsVisible());
    EXPECT_EQ(std::wstring(e->GetPaintManager()->FindControl(L"noteLbl")->GetText()), L"请输入引导符");
    e->GetPaintManager()->FindControl(L"tagEdt")->SetText(L"YY2");
    e->GetPaintManager()->FindControl(L"addEnterBtn")->Activate();
    t.Pump();
    channel_info* added = t.app().GetSettings().FindWebShortByPrompt(L"yy2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->api, L"http://y.example/%1");
    std::vector<std::wstring> ids = RowIds(p);
    EXPECT_NE(std::find(ids.begin(), ids.end(), added->id), ids.end());
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

// The prompt's box is one box on the screen, its heading above the field: a click
// anywhere in it puts the keyboard in the field, and the letters typed then land.
TEST(ItemEditor, AClickAnywhereInThePromptsBoxTypesIntoItsField) {
    BoxTestEnv t;
    InstallDialogOpeners();
    CSimpleSettingWnd* e = OpenedSiteEditor(t);
    ASSERT_NE(e, nullptr);
    dui::CPaintManagerUI* pm = e->GetPaintManager();
    const win::RECT heading = pm->FindControl(L"tagLbl")->GetPos();
    const win::RECT frame = pm->FindControl(L"tagEdt")->GetParent()->GetPos();
    const win::RECT field = pm->FindControl(L"tagEdt")->GetPos();
    const struct {
        const char* where;
        win::POINT at;
    } cases[] = {
        {"the heading's middle", {(heading.left + heading.right) / 2, (heading.top + heading.bottom) / 2}},
        {"near the box's top", {heading.left + 20, heading.top + 4}},
        {"the frame beside the field", {frame.left + 4, (field.top + field.bottom) / 2}},
        {"the field itself", {(field.left + field.right) / 2, (field.top + field.bottom) / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The keyboard elsewhere first: in the address field.
        pm->FindControl(L"addrRedt")->SetFocus();
        t.Pump();
        pm->FindControl(L"tagEdt")->SetText(L"");
        win::POINT p = c.at;
        win::ClientToScreen(e->GetHWND(), &p);
        t.ClickAt(p.x, p.y);
        t.Pump();
        t.Type(L"kw");
        EXPECT_EQ(std::wstring(pm->FindControl(L"tagEdt")->GetText()), L"kw");
    }
    win::DestroyWindow(e->GetHWND());
    t.Pump();
}

TEST(ItemEditor, StandaloneItKeepsATypedAddressAsASiteShortcutAndCloses) {
    BoxTestEnv t;
    InstallDialogOpeners();
    t.Summon();
    t.Type(L"http://site.example/");
    CSimpleSettingWnd* e = OpenedSiteEditor(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::wstring(e->GetPaintManager()->FindControl(L"addrRedt")->GetText()), L"http://site.example/");
    e->GetPaintManager()->FindControl(L"tagEdt")->SetText(L"st");
    e->GetPaintManager()->FindControl(L"addEnterBtn")->Activate();
    t.Pump();
    channel_info* site = t.app().GetSettings().FindSiteShortByPrompt(L"st");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->class_, L"WebChannel");
    EXPECT_TRUE(WindowsOfClass(L"SimpleSettingWnd").empty());
}

TEST(UserPanel, ClosingThePanelWhileItsListFadesTouchesNothingAfterwards) {
    BoxTestEnv t;
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    Find(p, L"moreItemBtn")->Activate();
    EXPECT_EQ(Find(p, L"bodyCtn")->GetForeColor(), 0xFFFFFFFFu);
    win::DestroyWindow(p->GetHWND());
    for (int i = 0; i < 10; ++i) {
        t.clock().Advance(30);
        t.Pump();
    }
    EXPECT_TRUE(WindowsOfClass(L"UserSettingWnd").empty());
}

TEST(UserPanel, ARightClickOnARowOpensTheRowMenuWithoutAddToList) {
    BoxTestEnv t;
    InstallDialogMenus();
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    ASSERT_GE(p->GetSelectedRow(), 0);
    const win::RECT r = p->GetList()->GetItemAt(p->GetSelectedRow())->GetPos();  // a row in view
    win::POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(p->GetHWND(), &at);
    t.ClickAt(at.x, at.y, true);
    t.Pump();
    const auto menus = WindowsOfClass(L"TrayMenu");
    ASSERT_EQ(menus.size(), 1u);
    auto* menu = dynamic_cast<dui::WindowImplBase*>(t.app().FindWindowObject(menus[0]));
    if (menu != nullptr) {
        EXPECT_EQ(menu->GetPaintManager()->FindControl(L"menu_AddToList"), nullptr);
        EXPECT_NE(menu->GetPaintManager()->FindControl(L"menu_Delete"), nullptr);
    }
    win::DestroyWindow(menus[0]);
    t.Pump();
}

TEST(UserPanel, ItsCaptionBandDragsAndARightClickThereClosesIt) {
    BoxTestEnv t;
    t.app().GetSettings().SetInt(L"FIRST_PROMPT", 1);
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    const win::HWND panel = p->GetHWND();
    const win::RECT before = RectOf(panel);
    // Beside the user label, away from the user button: the caption band's empty part.
    const win::POINT grab{before.left + 30, before.top + 20};
    win::headless::MouseDown(grab.x, grab.y);
    win::headless::MouseMove(grab.x + 120, grab.y + 60);
    win::headless::MouseUp(grab.x + 120, grab.y + 60);
    t.Pump();
    const win::RECT moved = RectOf(panel);
    EXPECT_EQ(moved.left, before.left + 120);
    EXPECT_EQ(moved.top, before.top + 60);

    t.ClickAt(moved.left + 30, moved.top + 20, true);
    EXPECT_TRUE(t.PumpUntil([] { return WindowsOfClass(L"UserSettingWnd").empty(); }));
    EXPECT_EQ(t.app().GetSettings().GetInt(L"FIRST_PROMPT") & (8 | 16), 8 | 16);
    EXPECT_EQ(t.app().GetSettings().GetInt(L"USERSETTING_SIZE_LEFT"), moved.left);
    EXPECT_EQ(win::GetAncestor(win::GetFocus(), win::GA_ROOT), t.hwnd());  // the box takes the focus
}

TEST(ItemEditor, ALongHoldersNameWrapsItsNoteWithinTheForm) {
    BoxTestEnv t;
    t.app().GetSettings().FindWebShortById(L"WS_S_3")->name = L"百度一下你就知道的中文搜索引擎与网页导航服务";
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    p->ShowEmbeddedWindow(0x211, 1, -1);
    t.Pump();
    CSimpleSettingWnd* e = p->GetEditor();
    ASSERT_NE(e, nullptr);
    dui::CPaintManagerUI* pm = e->GetPaintManager();
    pm->FindControl(L"tagEdt")->SetText(L"bd");
    pm->FindControl(L"addrRedt")->SetText(L"http://x.example/?q=%1");
    pm->FindControl(L"addEnterBtn")->Activate();
    t.Pump();
    const std::wstring note = pm->FindControl(L"noteLbl")->GetText();
    ASSERT_NE(note.find(L"中文搜索引擎"), std::wstring::npos);
    win::RECT client{};
    win::GetClientRect(e->GetHWND(), &client);
    const win::RECT bubble = pm->FindControl(L"noteCtn")->GetPos(), label = pm->FindControl(L"noteLbl")->GetPos();
    EXPECT_GE(bubble.left, client.left);
    EXPECT_LE(bubble.right, client.right);
    EXPECT_LE(label.bottom, bubble.bottom);
    EXPECT_GT(label.bottom - label.top, 20);  // its second line shows
    t.Capture("editor_long_note.png", p->GetHWND());
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

TEST(UserPanel, OpensWithTheCurrentChannelInViewAndTheWindowsTitled) {
    BoxTestEnv t;
    InstallDialogMenus();
    // The shipped current channel lies far down the list of channels in use.
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    ASSERT_GE(p->GetSelectedRow(), 8);  // below the first screenful
    t.Pump();
    const win::RECT row = p->GetList()->GetItemAt(p->GetSelectedRow())->GetPos();
    const win::RECT list = p->GetList()->GetPos();
    EXPECT_GE(row.top, list.top);
    EXPECT_LE(row.bottom, list.bottom);

    // The row menu is the panel's.
    const win::POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    win::POINT screen = at;
    win::ClientToScreen(p->GetHWND(), &screen);
    t.ClickAt(screen.x, screen.y, true);
    const auto menus = WindowsOfClass(L"TrayMenu");
    ASSERT_EQ(menus.size(), 1u);
    wchar_t title[32] = {};
    win::GetWindowTextW(menus[0], title, 32);
    EXPECT_EQ(std::wstring(title), L"用户面板");
    win::DestroyWindow(menus[0]);
    win::DestroyWindow(p->GetHWND());

    t.box().ShowSettings(0);
    t.Pump();
    const auto settings = WindowsOfClass(L"SettingWnd");
    ASSERT_EQ(settings.size(), 1u);
    win::GetWindowTextW(settings[0], title, 32);
    EXPECT_EQ(std::wstring(title), L"柯洛设置");
    win::DestroyWindow(settings[0]);
    t.Pump();
}

namespace {

void ClickOn(BoxTestEnv& t, dui::WindowImplBase* window, dui::CControlUI* control) {
    const win::RECT& r = control->GetPos();
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(window->GetHWND(), &p);
    t.ClickAt(p.x, p.y);
    t.Pump();
}

void ClickControl(BoxTestEnv& t, dui::WindowImplBase* window, const wchar_t* control) {
    ClickOn(t, window, window->GetPaintManager()->FindControl(control));
}

// The typed address is not handed to the machine's own opener (whose failure
// would add its notice to the windows the tests count).
class NoOpener {
public:
    NoOpener() {
        win::SetShellExecuteRecorder([](const win::ShellExecuteCall&) { return true; });
    }
    ~NoOpener() { win::SetShellExecuteRecorder(nullptr); }
};

// The user's road to the standalone form: the panel opened with a right click on the
// box, an address typed and run, and the question to keep it answered with its button.
CSimpleSettingWnd* KeepTypedSite(BoxTestEnv& t, const std::wstring& address) {
    InstallDialogOpeners();
    const win::RECT box = t.Rect();
    t.ClickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2, true);
    if (WindowsOfClass(L"UserSettingWnd").size() != 1) return nullptr;
    t.Summon();
    t.Type(address);
    t.Press(win::VK_RETURN);
    const auto questions = WindowsOfClass(L"ConfirmDlg");
    if (questions.size() != 1) return nullptr;
    ClickControl(t, ObjectOf<dui::WindowImplBase>(questions[0]), L"confirm");
    const auto forms = WindowsOfClass(L"SimpleSettingWnd");
    if (forms.size() != 1) return nullptr;
    return dynamic_cast<CSimpleSettingWnd*>(t.app().FindWindowObject(forms[0]));
}

}  // namespace

TEST(ItemEditor, TheBoxsFormOutlivesThePanelAndStillSaves) {
    BoxTestEnv t;
    NoOpener noOpener;
    CSimpleSettingWnd* e = KeepTypedSite(t, L"http://kept.com/");
    ASSERT_NE(e, nullptr);
    ClickControl(t, e, L"tagEdt");
    t.Type(L"kp");
    // The panel goes first (a right click on the box's mode icon toggles it), then the
    // form is confirmed.
    t.Summon();
    const win::POINT icon = t.CentreOf(t.box().GetModeIconLabel());
    t.ClickAt(icon.x, icon.y, true);
    ASSERT_TRUE(WindowsOfClass(L"UserSettingWnd").empty());
    t.Capture("item_editor_kept_site.png", e->GetHWND());
    ClickControl(t, e, L"addEnterBtn");
    channel_info* site = t.app().GetSettings().FindSiteShortByPrompt(L"kp");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->api, L"http://kept.com/");
    EXPECT_TRUE(WindowsOfClass(L"SimpleSettingWnd").empty());
}

namespace {

// The add form of the panel's more view as the user reaches it: the filter narrows the
// list so that its add row shows, and the row's button opens the form; the fields are
// typed into and the form confirmed. The form, or null when it did not open.
CSimpleSettingWnd* AddChannelThroughThePanel(BoxTestEnv& t, CUserSettingsWnd* p, const std::wstring& prompt,
                                             const std::wstring& address, const std::wstring& abstract) {
    ClickControl(t, p, L"moreItemBtn");
    ClickControl(t, p, L"queryEdt");
    t.Type(L"搜狗");
    dui::CControlUI* last = p->GetList()->GetItemAt(p->GetList()->GetCount() - 1);
    ClickOn(t, p, p->GetPaintManager()->FindSubControlByName(last, L"imgBtn"));
    CSimpleSettingWnd* e = p->GetEditor();
    if (e == nullptr) return nullptr;
    for (const auto& [field, text] : {std::pair{L"tagEdt", prompt}, {L"addrRedt", address}, {L"abstractRedt", abstract}}) {
        ClickControl(t, e, field);
        t.Type(text);
    }
    ClickControl(t, e, L"addEnterBtn");
    return e;
}

}  // namespace

// A built-in channel switched off is called by its name, and its name is a keyword
// that a new channel may take; a second new channel may not while the first is in use,
// and the keyword then runs the one in use.
TEST(ItemEditor, TwoChannelsInUseNeverShareAKeyword) {
    BoxTestEnv t;
    SwitchOff(t.app(), L"WS_S_4");  // 搜狗
    CUserSettingsWnd* p = OpenPanel(t);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(AddChannelThroughThePanel(t, p, L"搜狗", L"http://one.example/?q=%1", L"一号"), nullptr);
    EXPECT_EQ(p->GetEditor(), nullptr);  // stored: the list is back
    CSimpleSettingWnd* second = AddChannelThroughThePanel(t, p, L"搜狗", L"http://two.example/?q=%1", L"二号");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(p->GetEditor(), second);  // refused: the form stays with its note
    EXPECT_EQ(std::wstring(second->GetPaintManager()->FindControl(L"noteLbl")->GetText()), L"该项目已经被一号占用");
    t.Capture("item_editor_keyword_taken.png", p->GetHWND());
    int inUse = 0;
    dui::CStdPtrArray items;
    t.app().GetSettings().EnumItems(ITEM_KIND_WEB, &items, &IsEnabledItem);
    for (int i = 0; i < items.GetSize(); ++i) inUse += static_cast<Iinfo*>(items.GetAt(i))->prompt == L"搜狗";
    EXPECT_EQ(inUse, 1);
    channel_info* runs = t.app().GetSearchService()->FindChannelByPrompt(L"搜狗");
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->api, L"http://one.example/?q=%1");
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}

// A site kept from the box while the panel is open is a site shortcut, found by its
// keyword, and gets no row among the panel's web channels.
TEST(ItemEditor, ASiteKeptWhileThePanelIsOpenStaysOutOfItsChannelList) {
    BoxTestEnv t;
    NoOpener noOpener;
    CSimpleSettingWnd* e = KeepTypedSite(t, L"http://kept.com/");
    ASSERT_NE(e, nullptr);
    auto panels = WindowsOfClass(L"UserSettingWnd");
    ASSERT_EQ(panels.size(), 1u);
    auto* p = dynamic_cast<CUserSettingsWnd*>(t.app().FindWindowObject(panels[0]));
    ASSERT_NE(p, nullptr);
    const std::vector<std::wstring> before = RowIds(p);
    ClickControl(t, e, L"tagEdt");
    t.Type(L"kp");
    ClickControl(t, e, L"addEnterBtn");
    channel_info* site = t.app().GetSettings().FindSiteShortByPrompt(L"kp");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(RowIds(p), before);
    t.Capture("user_panel_after_kept_site.png", p->GetHWND());
    for (const std::wstring& id : RowIds(p)) EXPECT_NE(t.app().GetSettings().FindWebShortById(id.c_str()), nullptr);
    win::DestroyWindow(p->GetHWND());
    t.Pump();
}
