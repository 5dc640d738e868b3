// Layouts built from XML: window attributes, fonts, defaults, the control tree,
// where each control lands, and the container operations the windows use.
#include <gtest/gtest.h>

#include <clocale>

#include <vector>

#include "platform/toolkit/toolkit.h"

namespace dui {
namespace {

// Builds control trees from XML text, without a real window, and checks the sizes, positions,
// visibility and pixels that result. The fixture parses the layout below into a paint manager,
// attaches the root and runs one layout pass, so its tests start from settled positions. Tests
// that change the tree call UpdateLayout again before they read positions that depend on it. The
// tests without the fixture cover selection after removal, refused or oversized input, and how
// often a tree is attached while it is built.
const char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" sizebox="4,4,4,4" roundcorner="10,10" caption="0,0,0,-1" mininfo="80,38" maxinfo="480,400">
  <Font name="微软雅黑" size="12" bold="false"/>
  <Font name="微软雅黑" size="14" bold="true"/>
  <Default name="Button" value="textcolor=&quot;#FF112233&quot; hottextcolor=&quot;#FF445566&quot;"/>
  <VerticalLayout name="frame" bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <Control name="line" height="1"/>
    <HorizontalLayout name="row" height="40" childpadding="5">
      <Label name="pre" width="50" visible="false"/>
      <Edit name="box" font="1" tooltip="柯洛"/>
      <Button name="btn" width="30" padding="2,0,3,0" textcolor="#FF000001"/>
    </HorizontalLayout>
    <TabLayout name="tabs" selectedid="1">
      <Label name="page0" text="a"/>
      <Label name="page1" text="b"/>
    </TabLayout>
    <Button name="float" float="true" pos="5,6,25,16"/>
    <content name="custom" height="20"/>
  </VerticalLayout>
</Window>)";

class Callback : public IDialogBuilderCallback {
public:
    // The name is recorded before it is matched, so asked also shows names that this callback
    // turns down.
    CControlUI* CreateControl(const wchar_t* name) override {
        asked.push_back(name);
        if (EqualsNoCase(name, L"Content")) return new CContainerUI;
        return nullptr;
    }
    std::vector<std::wstring> asked;
};

bool Is(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class LayoutTest : public testing::Test {
protected:
    void SetUp() override {
        CDialogBuilder builder;
        std::wstring xml(kLayout, kLayout + sizeof kLayout - 1);
        std::string utf8(kLayout);
        // Building already stores the window attributes, fonts and defaults in pm; positions need
        // the attach and the layout pass that follow.
        root = builder.CreateFromText(utf8, &callback, &pm);
        ASSERT_NE(root, nullptr) << std::string(builder.GetLastErrorMessage().begin(), builder.GetLastErrorMessage().end());
        // From here the tree is left to the manager. Tests that never attach their root delete it
        // themselves.
        pm.AttachDialog(root);
        pm.UpdateLayout();
    }
    CPaintManagerUI pm;
    Callback callback;
    CControlUI* root = nullptr;
};

TEST_F(LayoutTest, WindowAttributesFontsAndDefaults) {
    EXPECT_EQ(pm.GetInitSize().cx, 300);
    EXPECT_EQ(pm.GetInitSize().cy, 200);
    EXPECT_TRUE(Is(pm.GetSizeBox(), 4, 4, 4, 4));
    EXPECT_TRUE(Is(pm.GetCaptionRect(), 0, 0, 0, -1));
    EXPECT_EQ(pm.GetRoundCorner().cx, 10);
    EXPECT_EQ(pm.GetMinInfo().cy, 38);
    EXPECT_EQ(pm.GetMaxInfo().cx, 480);
    ASSERT_EQ(pm.GetFontCount(), 2);
    // Fonts are numbered from zero in the order of their elements, so 1 is the bold 14 one that
    // the edit asks for.
    EXPECT_EQ(pm.GetFontSpec(1).size, 14);
    EXPECT_TRUE(pm.GetFontSpec(1).bold);
    EXPECT_NE(pm.GetFont(1), nullptr);
    auto* btn = static_cast<CButtonUI*>(pm.FindControl(L"btn"));
    ASSERT_NE(btn, nullptr);
    // The element's own attribute wins over the class default; the rest of the default applies.
    EXPECT_EQ(btn->GetTextColor(), 0xFF000001u);
    EXPECT_EQ(btn->GetHotTextColor(), 0xFF445566u);
    EXPECT_EQ(static_cast<CEditUI*>(pm.FindControl(L"box"))->GetToolTip(), L"柯洛");
}

// The frame's inset leaves 10 to 290 across and 10 to 190 down. The line takes 1, the row 40 and
// the custom element 20 of the 180 in height, so the tabs get the remaining 119, from 51 to 170.
// The floating button takes no room in this stack.
TEST_F(LayoutTest, ControlsLandWhereTheLayoutPutsThem) {
    EXPECT_TRUE(Is(root->GetPos(), 0, 0, 300, 200)) << Str(root->GetPos());
    EXPECT_TRUE(Is(pm.FindControl(L"line")->GetPos(), 10, 10, 290, 11)) << Str(pm.FindControl(L"line")->GetPos());
    EXPECT_TRUE(Is(pm.FindControl(L"row")->GetPos(), 10, 11, 290, 51));
    // An edit without a height takes its font's line height plus a margin, at the top of its row.
    RECT box = pm.FindControl(L"box")->GetPos();
    // The hidden label takes neither width nor child padding. Of the row's 280, the button uses 30
    // plus its own padding of 2 and 3, and the gap between the two controls 5, which leaves the
    // edit 240: 10 to 250.
    EXPECT_TRUE(box.left == 10 && box.top == 11 && box.right == 250 && box.bottom > 30 && box.bottom < 51) << Str(box);
    // The left edge is 250 + 5 + 2 = 257, and the button's right padding of 3 ends the row at 290.
    EXPECT_TRUE(Is(pm.FindControl(L"btn")->GetPos(), 257, 11, 287, 51)) << Str(pm.FindControl(L"btn")->GetPos());
    EXPECT_TRUE(Is(pm.FindControl(L"tabs")->GetPos(), 10, 51, 290, 170)) << Str(pm.FindControl(L"tabs")->GetPos());
    EXPECT_TRUE(Is(pm.FindControl(L"custom")->GetPos(), 10, 170, 290, 190));
    EXPECT_TRUE(Is(pm.FindControl(L"float")->GetPos(), 5, 6, 25, 16)) << Str(pm.FindControl(L"float")->GetPos());
    EXPECT_FALSE(pm.FindControl(L"page0")->IsVisible());
    EXPECT_TRUE(pm.FindControl(L"page1")->IsVisible());
    EXPECT_TRUE(Is(pm.FindControl(L"page1")->GetPos(), 10, 51, 290, 170));

    EXPECT_EQ(pm.FindControl(POINT{260, 30}), pm.FindControl(L"btn"));
    // This point lies in the frame's inset, where the floating button still wins over the frame.
    EXPECT_EQ(pm.FindControl(POINT{6, 7}), pm.FindControl(L"float"));
    EXPECT_EQ(pm.FindControl(POINT{100, 100}), pm.FindControl(L"page1"));
    EXPECT_EQ(pm.FindControl(POINT{2, 100}), root);  // the inset belongs to the frame
    // A control with mouse="false" lets the mouse through to what lies under it.
    pm.FindControl(L"btn")->SetMouseEnabled(false);
    EXPECT_EQ(pm.FindControl(POINT{260, 30}), pm.FindControl(L"row"));

    // The builder turns to the callback just for names it does not know itself, and passes them as
    // the XML spells them.
    ASSERT_EQ(callback.asked.size(), 1u);
    EXPECT_EQ(callback.asked[0], L"content");
}

TEST_F(LayoutTest, ClassNamesAsWindowsCompareThem) {
    EXPECT_STREQ(pm.FindControl(L"btn")->GetClass(), L"ButtonUI");
    EXPECT_STREQ(pm.FindControl(L"box")->GetClass(), L"EditUI");
    // Element and class names do not always match: Combo gives ComboBoxUI.
    const struct {
        const wchar_t* element;
        const wchar_t* cls;
    } names[] = {{L"Option", L"OptionUI"},       {L"CheckBox", L"CheckBoxUI"},
                 {L"Text", L"TextUI"},           {L"RichEdit", L"RichEditUI"},
                 {L"Combo", L"ComboBoxUI"},      {L"ListContainerElement", L"ListContainerElementUI"},
                 {L"Label", L"LabelUI"},         {L"Progress", L"ProgressUI"}};
    for (const auto& n : names) {
        CControlUI* c = CDialogBuilder::CreateBuiltin(n.element);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetClass(), n.cls);
        delete c;
    }
}

// In the UTF-8 locale the program runs in, the C library lowers the dotted
// capital I to i and the Kelvin sign to k; a control or attribute-list name
// written with them is still another name, as on Windows.
TEST(ControlNames, MatchOnlyTheirOwnCapitals) {
    // The string is copied because a later setlocale call may overwrite the one returned here. The
    // locale is process-wide, so it must be put back at the end; the checks between are EXPECTs,
    // which do not leave the test early.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    const struct {
        const wchar_t* name;
        bool known;
    } elements[] = {{L"EDIT", true}, {L"checkBOX", true}, {L"Ed\u0130t", false}, {L"Chec\u212aBox", false}};
    // The ASCII letters match in either case, while the two lookalikes must give null. Deleting
    // null does nothing, so both outcomes share the same path.
    for (const auto& e : elements) {
        CControlUI* c = CDialogBuilder::CreateBuiltin(e.name);
        EXPECT_EQ(c != nullptr, e.known) << std::wstring(e.name).size();
        delete c;
    }
    CPaintManagerUI pm;
    pm.AddDefaultAttributeList(L"Edit", L"width=\"10\"");
    // A list stored under the Kelvin sign must not answer for the plain CheckBox, yet it is still
    // found when the ASCII letters around the sign change case.
    pm.AddDefaultAttributeList(L"Chec\u212aBox", L"width=\"20\"");
    EXPECT_EQ(pm.GetDefaultAttributeList(L"EDIT"), L"width=\"10\"");
    EXPECT_EQ(pm.GetDefaultAttributeList(L"Ed\u0130t"), L"");
    EXPECT_EQ(pm.GetDefaultAttributeList(L"CheckBox"), L"");
    EXPECT_EQ(pm.GetDefaultAttributeList(L"CHEC\u212aBOX"), L"width=\"20\"");
    EXPECT_TRUE(EqualsNoCase(L"TRUE", L"true"));
    EXPECT_FALSE(EqualsNoCase(L"TRU\u0130", L"trui"));
    std::setlocale(LC_ALL, old.c_str());
}

TEST_F(LayoutTest, ContainerOperationsRelayout) {
    auto* frame = static_cast<CContainerUI*>(pm.FindControl(L"frame"));
    ASSERT_NE(frame, nullptr);
    // The floating button counts as a child although it takes no room in the stack.
    EXPECT_EQ(frame->GetCount(), 5);
    // Exchanging the first two children moves the row to the top.
    ASSERT_TRUE(frame->SwitchItems(0, 1));
    pm.UpdateLayout();
    EXPECT_TRUE(Is(pm.FindControl(L"row")->GetPos(), 10, 10, 290, 50));
    EXPECT_TRUE(Is(pm.FindControl(L"line")->GetPos(), 10, 50, 290, 51));
    // An index past the last child is refused.
    EXPECT_FALSE(frame->SwitchItems(0, 9));

    auto* label = new CLabelUI;
    label->SetName(L"added");
    label->SetFixedHeight(10);
    ASSERT_TRUE(frame->AddAt(label, 0));
    EXPECT_EQ(pm.FindControl(L"added"), label);
    EXPECT_EQ(frame->GetItemAt(0), label);
    ASSERT_TRUE(frame->Remove(label));
    // The lookup by name must forget a removed control, or it would hand out a pointer to
    // something no longer in the tree.
    EXPECT_EQ(pm.FindControl(L"added"), nullptr);

    auto* tabs = static_cast<CTabLayoutUI*>(pm.FindControl(L"tabs"));
    ASSERT_TRUE(tabs->SelectItem(0));
    EXPECT_TRUE(pm.FindControl(L"page0")->IsVisible());
    EXPECT_FALSE(pm.FindControl(L"page1")->IsVisible());

    auto* row = static_cast<CContainerUI*>(pm.FindControl(L"row"));
    row->RemoveAll();
    EXPECT_EQ(row->GetCount(), 0);
    // Emptying a container must drop the names of its children as well.
    EXPECT_EQ(pm.FindControl(L"btn"), nullptr);
}

TEST_F(LayoutTest, FloatingSetPosIsRelativeToTheParent) {
    CControlUI* f = pm.FindControl(L"float");
    auto* tabs = pm.FindControl(L"tabs");
    auto* page = static_cast<CContainerUI*>(tabs);
    auto* button = new CButtonUI;
    // The float flag is set before the position, since it decides how the rectangle below is read.
    button->SetFloat(true);
    page->Add(button);
    button->SetPos(RECT{20, 0, 60, 30});
    // The tabs start at 10,51, so the rectangle 20,0,60,30 moves by that much to 30,51,70,81.
    EXPECT_TRUE(Is(button->GetPos(), 30, 51, 70, 81)) << Str(button->GetPos());
    pm.UpdateLayout();
    EXPECT_TRUE(Is(f->GetPos(), 5, 6, 25, 16));
}

TEST_F(LayoutTest, ForegroundColourIsPaintedOverTheChildren) {
    auto* frame = static_cast<CContainerUI*>(pm.FindControl(L"frame"));
    pm.FindControl(L"page1")->SetBkColor(0xFFFF0000);
    std::vector<uint32_t> px(300 * 200, 0);
    {
        // The canvas draws straight into px; the block ends its life before the pixels are read.
        CCanvas canvas(px.data(), 300, 200, false);
        pm.Render(canvas, RECT{0, 0, 300, 200});
    }
    // Row 100, column 100 lies inside page1, whose red is opaque.
    EXPECT_EQ(px[100 * 300 + 100], 0xFFFF0000u);
    frame->SetForeColor(0x80FFFFFF);
    {
        CCanvas canvas(px.data(), 300, 200, false);
        pm.Render(canvas, RECT{0, 0, 300, 200});
    }
    uint32_t veiled = px[100 * 300 + 100];
    EXPECT_EQ(veiled >> 16 & 0xFF, 0xFFu);
    // White at alpha 0x80 over red adds about half of 255 to green, near 0x80; the range leaves
    // room for rounding. Red is already full and stays so.
    EXPECT_GT(veiled >> 8 & 0xFF, 0x70u);  // green and blue raised by the white veil
    EXPECT_LT(veiled >> 8 & 0xFF, 0x90u);
    // Round corners leave the window's corner pixels transparent.
    EXPECT_EQ(px[0] >> 24, 0u);
}

TEST(Containers, RemovingTheSelectedItemOfAComboOrATab) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(LR"(<Window><VerticalLayout>
      <Combo name="cmb"><ListLabelElement text="a"/><ListLabelElement text="b"/><ListLabelElement text="c"/></Combo>
      <TabLayout name="tabs"><Label name="p0"/><Label name="p1"/><Label name="p2"/></TabLayout>
    </VerticalLayout></Window>)", L"", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);

    // Remove by control and by index keep the selection and the items' indexes alike.
    auto* cmb = static_cast<CComboUI*>(pm.FindControl(L"cmb"));
    ASSERT_TRUE(cmb->SelectItem(2));
    ASSERT_TRUE(cmb->Remove(cmb->GetItemAt(2)));
    // Removing the selected item leaves the combo with no selection, unlike the tabs below.
    EXPECT_EQ(cmb->GetCurSel(), -1);
    EXPECT_TRUE(cmb->SelectItem(1));
    EXPECT_EQ(cmb->GetText(), L"b");
    ASSERT_TRUE(cmb->Remove(cmb->GetItemAt(0)));
    // With a gone, b moves from index 1 to 0. The selection must follow the item, not keep the old
    // number, and the item's own index must move too.
    EXPECT_EQ(cmb->GetCurSel(), 0);
    EXPECT_EQ(cmb->GetText(), L"b");
    auto* item = static_cast<IListItemUI*>(cmb->GetItemAt(0)->GetInterface(L"ListItem"));
    EXPECT_EQ(item->GetIndex(), 0);

    auto* tabs = static_cast<CTabLayoutUI*>(pm.FindControl(L"tabs"));
    ASSERT_TRUE(tabs->SelectItem(2));
    ASSERT_TRUE(tabs->RemoveAt(2));
    // A tab layout falls back to its first page when the selected one goes, and that page must
    // become visible, or nothing would show.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(pm.FindControl(L"p0")->IsVisible());
    ASSERT_TRUE(tabs->SelectItem(1));
    ASSERT_TRUE(tabs->RemoveAt(0));
    // Here an earlier page goes, so the selected p1 stays selected and visible while its index
    // drops from 1 to 0.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(tabs->GetItemAt(0), pm.FindControl(L"p1"));
    EXPECT_TRUE(pm.FindControl(L"p1")->IsVisible());
}

TEST(Builder, BadLayoutsFailCleanly) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // Three ways to fail, each giving null: a tag left open, a resource that does not exist, and a
    // window without a root control.
    EXPECT_EQ(builder.Create(L"<Window><VerticalLayout></Window>", L"", nullptr, &pm), nullptr);
    EXPECT_FALSE(builder.GetLastErrorMessage().empty());
    EXPECT_EQ(builder.Create(L"9999", L"xml", nullptr, &pm), nullptr);
    EXPECT_EQ(builder.Create(L"<?xml version=\"1.0\"?><Window size=\"10,10\"></Window>", L"", nullptr, &pm), nullptr);
    // Unknown elements are skipped; the rest is built.
    CControlUI* root =
        builder.Create(L"<Window><VerticalLayout><Bogus/><Label name=\"l\"/></VerticalLayout></Window>", L"", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), 1);
    delete root;
    // A second root control belongs to nothing: it is dropped (the sanitizer build sees any leak).
    root = builder.Create(L"<Window><VerticalLayout name=\"a\"/><Label name=\"b\"/><Button/></Window>", L"", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), L"a");
    delete root;
    // A bare control tree, as row templates are.
    CControlUI* row = builder.Create(L"<ListContainerElement height=\"30\"><Label name=\"itemLbl\"/></ListContainerElement>");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetClass(), L"ListContainerElementUI");
    EXPECT_EQ(row->GetFixedHeight(), 30);
    delete row;
}

}  // namespace
}  // namespace dui

namespace dui {
namespace {

// Nested containers of class name, depth levels below the window.
std::wstring Nested(const wchar_t* name, int depth) {
    // Nested with name A and depth 2 gives <Window><A><A></A></A></Window>. Callers that need the
    // bare tree cut off the 8 characters in front and the 9 at the end, so the wrapper must keep
    // its exact text.
    std::wstring xml = L"<Window>";
    for (int i = 0; i < depth; ++i) xml += std::wstring(L"<") + name + L">";
    for (int i = 0; i < depth; ++i) xml += std::wstring(L"</") + name + L">";
    return xml + L"</Window>";
}

// A container that counts how often a tree walk sets its manager.
class CountingContainer : public CContainerUI {
public:
    // The base call carries the walk down to the children, which count themselves in turn, so one
    // walk over a chain of 120 adds 120.
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override {
        ++calls;
        CContainerUI::SetManager(manager, parent, init);
    }
    // Shared by all instances, so a test must reset it before the build it measures.
    static int calls;
};
int CountingContainer::calls = 0;

class CountingCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(const wchar_t* name) override {
        return EqualsNoCase(name, L"Counted") ? new CountingContainer : nullptr;
    }
};

TEST(Builder, NestingIsBoundedAndRefusedPastTheBound) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // The window is the first level.
    CControlUI* root = builder.Create(Nested(L"VerticalLayout", CDialogBuilder::kMaxDepth - 1), L"", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    pm.UpdateLayout();
    // One level too many and a depth far past the bound must both end in null with a message.
    for (int depth : {CDialogBuilder::kMaxDepth, 20000}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(builder.Create(Nested(L"VerticalLayout", depth), L"", nullptr, &pm), nullptr);
        EXPECT_NE(builder.GetLastErrorMessage().find(L"deeper than"), std::wstring::npos);
    }
    // A bare tree counts from its own root.
    std::wstring bare = Nested(L"Container", CDialogBuilder::kMaxDepth);
    // Takes off the window tags, 8 + 9 = 17 characters, which leaves kMaxDepth containers. That
    // many are accepted without a window; one more around them is refused.
    bare = bare.substr(8, bare.size() - 17);
    CControlUI* row = builder.Create(bare);
    ASSERT_NE(row, nullptr);
    delete row;
    EXPECT_EQ(builder.Create(L"<Container>" + bare + L"</Container>"), nullptr);
}

// A layout is outside input (a skin folder): its numbers are bounded when read,
// so a huge font size or length cannot overflow the sums and scales made later.
TEST(Builder, NumbersOfALayoutAreBoundedWhenRead) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // Several of these values are beyond what a 32-bit int holds or right at its limits, so the
    // bound has to apply while the digits are read, not after a conversion that has already
    // overflowed.
    CControlUI* root = builder.Create(
        L"<Window size=\"2111111,-9999999\"><Font name=\"x\" size=\"2111111\"/><Font name=\"y\" size=\"-5\"/>"
        L"<VerticalLayout width=\"99999999\" height=\"-2147483648\" padding=\"1,2,3999999999,4\" "
        L"childpadding=\"77777777\" bordersize=\"88888888\"><Label text=\"a\" font=\"0\" width=\"2147483647\"/>"
        L"<Label text=\"b\" font=\"1\" width=\"2147483647\"/></VerticalLayout></Window>",
        L"", nullptr, &pm);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pm.GetInitSize().cx, 32767);
    // Lengths are limited on both sides, to -32767 and 32767, while a font size is kept at 1 or
    // more.
    EXPECT_EQ(pm.GetInitSize().cy, -32767);
    EXPECT_EQ(pm.GetFontSpec(0).size, kMaxFontSize);
    EXPECT_EQ(pm.GetFontSpec(1).size, 1);
    EXPECT_EQ(root->GetFixedWidth(), 32767);
    EXPECT_EQ(root->GetPadding().right, 32767);
    EXPECT_EQ(root->GetBorderSize(), 32767);
    auto* layout = static_cast<CContainerUI*>(root->GetInterface(L"IContainer"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetChildPadding(), 32767);
    pm.AttachDialog(root);
    pm.UpdateLayout();  // no sum or font scale overflows (the sanitizer build checks)
    EXPECT_NE(pm.GetFont(0), nullptr);
}

TEST(Builder, EachControlIsAttachedOnce) {
    CountingCallback callback;
    const int depth = 120;
    for (bool intoWindow : {false, true}) {
        SCOPED_TRACE(intoWindow);
        CPaintManagerUI pm;
        CDialogBuilder builder;
        CControlUI* holder = nullptr;
        if (intoWindow) {
            // Built into a container of a window already shown: one attach of the whole tree.
            holder = builder.Create(L"<Window><VerticalLayout/></Window>", L"", nullptr, &pm);
            ASSERT_NE(holder, nullptr);
            pm.AttachDialog(holder);
        }
        // Reset after the holder is built and attached, so the count covers just the tree under
        // test.
        CountingContainer::calls = 0;
        std::wstring xml = Nested(L"Counted", depth);
        CControlUI* tree = intoWindow ? builder.Create(xml.substr(8, xml.size() - 17), L"", &callback, &pm, holder)
                                      : builder.Create(xml, L"", &callback, &pm);
        ASSERT_NE(tree, nullptr);
        // Attaching walks each subtree again at every level when it is done bottom up.
        EXPECT_LE(CountingContainer::calls, 2 * depth);
        EXPECT_EQ(tree->GetParent(), holder);
        // With a holder the tree is already its child and goes with it; without one nothing else
        // owns the tree.
        if (!intoWindow) delete tree;
    }
}

}  // namespace
}  // namespace dui
