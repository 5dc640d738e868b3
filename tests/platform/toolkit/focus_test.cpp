// Focus moves between fields and rows on the headless desktop, as the box and the
// sign-in form drive them: the order of the notes, handlers that clear or move the
// focus, and controls that handlers take out of the tree.
#include <gtest/gtest.h>

#include "platform/win32/backend/headless/desktop.h"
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

}  // namespace
}  // namespace dui
