// Focus moves between fields and rows on the headless desktop, as the box and the
// sign-in form drive them: the order of the notes, handlers that clear or move the
// focus, and controls that handlers take out of the tree.
#include <gtest/gtest.h>

#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "tests/platform/toolkit/test_window.h"

namespace dui {
namespace {

using dui_test::Pump;
using dui_test::TestWnd;
using Strings = std::vector<std::wstring>;

// The box: its edit over a list of rows whose labels carry the rows' texts.
const wchar_t kBoxForm[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="240,136">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Edit name="box" height="36"/>
    <List name="list" header="hidden" vscrollbar="false">
      <ListContainerElement name="row0" height="30"><Label name="lbl0" text="第一行"/></ListContainerElement>
      <ListContainerElement name="row1" height="30"><Label name="lbl1" text="second row"/></ListContainerElement>
    </List>
  </VerticalLayout>
</Window>)";

// What the box does: clear the focus when the edit ends, collapse the list when its native
// window ends, and on a row click collapse the list and then read the clicked row's label.
struct BoxLike : INotifyUI {
    CPaintManagerUI* pm = nullptr;
    CListUI* list = nullptr;
    std::vector<std::wstring> seen;
    std::wstring clickedText;
    bool labelAliveAfterCollapse = false;
    void Notify(TNotifyUI& msg) override {
        if (msg.sType == L"editkillfocus") {
            seen.push_back(msg.sType);
            pm->SetFocus(nullptr);
        } else if (msg.sType == L"windowdestroy") {
            seen.push_back(msg.sType);
            list->RemoveAll();
        } else if (msg.sType == L"itemclick") {
            seen.push_back(msg.sType);
            auto* row = static_cast<CContainerUI*>(msg.pSender);
            CControlUI* label = row->GetItemAt(0);
            std::weak_ptr<void> alive = label->GetLifeToken();
            list->RemoveAll();
            labelAliveAfterCollapse = !alive.expired();
            if (!alive.expired()) clickedText = label->GetText();
        }
    }
};

class BoxFocusTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(wnd.Create(nullptr, L"box", win::WS_POPUP | win::WS_VISIBLE, 0, 200, 200, 0, 0), nullptr);
        Pump();
        box.pm = wnd.GetPaintManager();
        box.list = static_cast<CListUI*>(wnd.Find(L"list"));
        box.pm->AddNotifier(&box);
    }
    void TearDown() override {
        box.pm->RemoveNotifier(&box);
        win::DestroyWindow(wnd.GetHWND());
        Pump();
    }
    void ClickOn(const wchar_t* name) {
        win::POINT p = wnd.Centre(name);
        win::headless::Click(p.x, p.y);
        Pump();
    }
    TestWnd wnd{kBoxForm};
    BoxLike box;
};

TEST_F(BoxFocusTest, ARowClickedWhileTheEditIsActiveRunsBeforeTheEditEnds) {
    ClickOn(L"box");
    auto* edit = static_cast<CEditUI*>(wnd.Find(L"box"));
    ASSERT_TRUE(edit->IsEditing());
    win::headless::TypeText(L"ab");
    Pump();
    HWND native = edit->GetNativeWindow();
    ClickOn(L"row1");
    EXPECT_EQ(box.seen, (Strings{L"editkillfocus", L"itemclick", L"windowdestroy"}));
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_FALSE(win::IsWindow(native));
    EXPECT_EQ(box.list->GetCount(), 0);
    // The keys go to the window again, not to the ended field.
    EXPECT_EQ(win::GetFocus(), wnd.GetHWND());
}


TEST_F(BoxFocusTest, RemovedControlsStayReadableUntilTheMessageIsDone) {
    ClickOn(L"row0");
    EXPECT_EQ(box.seen, (Strings{L"itemclick"}));
    EXPECT_TRUE(box.labelAliveAfterCollapse);
    EXPECT_EQ(box.clickedText, L"第一行");
    EXPECT_EQ(box.list->GetCount(), 0);
    EXPECT_EQ(wnd.Find(L"lbl0"), nullptr);
    // Then they are freed; the window goes on working.
    auto* edit = static_cast<CEditUI*>(wnd.Find(L"box"));
    ClickOn(L"box");
    EXPECT_TRUE(edit->IsEditing());
}


TEST_F(BoxFocusTest, RowIconsHaveOneOwner) {
    // The box hands each row its icon, keeps the handles the rows give back and destroys
    // them when the list collapses.
    std::uint32_t red[16 * 16];
    for (auto& px : red) px = 0xFFFF0000;
    win::HICON icon = win::CreateIconFromPixels(16, 16, red);
    ASSERT_NE(icon, nullptr);
    auto* label = static_cast<CLabelUI*>(wnd.Find(L"lbl0"));
    label->SetBkIcon(icon);
    Pump();
    RECT rc = label->GetPos();
    EXPECT_EQ(win::headless::WindowPixel(wnd.GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2),
              0xFFFF0000u);
    win::HICON held = label->GetBkIcon();
    EXPECT_EQ(held, icon);
    ClickOn(L"row1");  // collapses the list: the rows and their labels go
    EXPECT_EQ(box.list->GetCount(), 0);
    EXPECT_TRUE(win::DestroyIcon(held));
    // Nothing else was made that would need freeing, nothing was freed twice.
    EXPECT_FALSE(win::DestroyIcon(icon));
}

// The sign-in form: two fields whose "editkillfocus" handler clears the focus.
const wchar_t kSignForm[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="240,120">
  <VerticalLayout bkcolor="#FF6AB0FD" inset="10,10,10,10" childpadding="6">
    <Edit name="accountEdit" height="28"/>
    <Edit name="pwdEdit" height="28"/>
    <Edit name="noteEdit" height="28"/>
  </VerticalLayout>
</Window>)";

struct SignLike : INotifyUI {
    CPaintManagerUI* pm = nullptr;
    // When set, "editkillfocus" of the account field sends the focus here instead.
    CControlUI* redirect = nullptr;
    void Notify(TNotifyUI& msg) override {
        if (msg.sType == L"editkillfocus") {
            if (redirect && msg.pSender->GetName() == L"accountEdit") redirect->SetFocus();
            else pm->SetFocus(nullptr);
        } else if (msg.sType == L"shiftdown" && msg.pSender->GetName() == L"accountEdit") {
            pm->FindControl(L"pwdEdit")->SetFocus();
        }
    }
};

TEST(SignFocusTest, ClearingTheFocusOnEditKillFocusLeavesTheMoveAlone) {
    TestWnd wnd(kSignForm);
    ASSERT_NE(wnd.Create(nullptr, L"sign", win::WS_POPUP | win::WS_VISIBLE, 0, 200, 200, 0, 0), nullptr);
    Pump();
    SignLike sign;
    sign.pm = wnd.GetPaintManager();
    sign.pm->AddNotifier(&sign);
    auto* account = static_cast<CEditUI*>(wnd.Find(L"accountEdit"));
    auto* pwd = static_cast<CEditUI*>(wnd.Find(L"pwdEdit"));
    auto* note = static_cast<CEditUI*>(wnd.Find(L"noteEdit"));
    auto click = [&](const wchar_t* name, int dx = 0) {
        win::POINT p = wnd.Centre(name);
        win::headless::Click(p.x + dx, p.y);
        Pump();
    };

    // Tab from the account field reaches the password field, and typing goes there.
    click(L"accountEdit");
    ASSERT_TRUE(account->IsEditing());
    wnd.Clear();
    win::headless::PressKey(win::VK_TAB);
    Pump();
    EXPECT_FALSE(account->IsEditing());
    EXPECT_TRUE(pwd->IsEditing());
    EXPECT_EQ(sign.pm->GetFocus(), pwd);
    EXPECT_EQ(wnd.Types({L"editkillfocus", L"killfocus", L"editsetfocus", L"setfocus"}),
              (Strings{L"editkillfocus:accountEdit", L"killfocus:accountEdit", L"editsetfocus:pwdEdit",
                       L"setfocus:pwdEdit"}));
    win::headless::TypeText(L"pw");
    Pump();
    EXPECT_EQ(pwd->GetText(), L"pw");

    // A click from one field to the other leaves the clicked one editing (away from the
    // first click: no double click).
    click(L"accountEdit", 40);
    EXPECT_TRUE(account->IsEditing());
    EXPECT_FALSE(pwd->IsEditing());
    EXPECT_EQ(win::GetFocus(), account->GetNativeWindow());

    // A handler that focuses a field of its own wins over the click.
    sign.redirect = note;
    click(L"pwdEdit", -40);
    EXPECT_TRUE(note->IsEditing());
    EXPECT_FALSE(pwd->IsEditing());
    EXPECT_EQ(sign.pm->GetFocus(), note);
    sign.redirect = nullptr;

    sign.pm->RemoveNotifier(&sign);
    win::DestroyWindow(wnd.GetHWND());
    Pump();
}

}  // namespace
}  // namespace dui
