/*
 * Shows one chosen item in place and lends all the items to a popup window while the list is open.
 * Activate creates the popup, whose WM_CREATE copies the fonts and adds the combo's items to a
 * list of its own; a click or key there comes back through SelectItem. When the popup goes away,
 * the items return to the combo and its window_ pointer is cleared. Both sides hold pointers to
 * each other, so whichever dies first has to cut the link. The selection is an index, which adding
 * and removing items must keep in step.
 */
#include "platform/toolkit/combo.h"

#include <algorithm>

#include "platform/toolkit/layouts.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"
#include "platform/toolkit/window_wnd.h"
#include "platform/win32/input.h"

namespace dui {

namespace {
// The room at a combo's right that its drop arrow takes.
constexpr int kDropArrowWidth = 14;
}  // namespace

// The popup that shows a combo's rows while it is open.
class CComboWnd : public CWindowWnd, public INotifyUI {
public:
    explicit CComboWnd(CComboUI* owner) : owner_(owner) {}

    const wchar_t* GetWindowClassName() const override { return L"ComboWnd"; }

    void Open() {
        HWND parent = owner_->GetManager()->GetPaintWindow();
        RECT rc = owner_->GetPos();
        // The popup hangs from the combo's bottom left corner, turned from client to screen
        // coordinates because a WS_POPUP window is placed on the screen.
        POINT pt{rc.left, rc.bottom};
        win::ClientToScreen(parent, &pt);
        // The items show at their own heights: a fixed one, else what they ask for.
        int height = 0;
        for (int i = 0; i < owner_->GetCount(); ++i) {
            CControlUI* c = owner_->GetItemAt(i);
            if (!c || !c->IsVisible()) continue;
            SIZE sz = c->EstimateSize(SIZE{rc.right - rc.left, 0});
            // An item that reports no height counts as 24, so three such rows give 72 before the
            // limit below.
            height += sz.cy > 0 ? sz.cy : 24;
        }
        SIZE drop = owner_->GetDropBoxSize();
        int width = drop.cx > 0 ? drop.cx : rc.right - rc.left;
        // The drop box height is an upper limit, not a fixed size: with 150, rows adding up to 72
        // leave the popup at 74 with its frame, and rows adding up to 400 give 152.
        if (drop.cy > 0) height = std::min(height, static_cast<int>(drop.cy));
        // The frame's inset and border.
        Create(parent, L"", win::WS_POPUP, win::WS_EX_TOOLWINDOW, pt.x, pt.y, width, std::max(height + 2, 4));
        ShowWindow(true, true);
    }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == win::WM_CREATE) {
            manager_.Init(hwnd_);
            CPaintManagerUI* from = owner_->GetManager();
            // Fonts are copied in index order, because items refer to them by number and are drawn
            // through the popup's manager while it is open.
            for (int i = 0; i < from->GetFontCount(); ++i) {
                FontSpec f = from->GetFontSpec(i);
                manager_.AddFont(f.name, f.size, f.bold, f.underline, f.italic);
            }
            FontSpec d = from->GetFontSpec(-1);
            manager_.SetDefaultFont(d.name, d.size, d.bold, d.underline, d.italic);
            // The combo's own items are shown, lent to the popup while it is open: the colour
            // combo's rows are plain controls with a background, not texts.
            list_ = new CVerticalLayoutUI;
            list_->SetBkColor(0xFFFFFFFF);
            list_->SetBorderSize(1);
            list_->SetBorderColor(0xFF9C9C9C);
            list_->SetInset(RECT{1, 1, 1, 1});
            // The combo stays the owner of the items; without this the list would delete them when
            // it is emptied or destroyed.
            list_->SetAutoDestroy(false);
            list_->EnableScrollBar(true, false);
            manager_.AttachDialog(list_);
            // The combo's own item array is left as it is, so the items sit in two containers
            // until GiveBack runs.
            for (int i = 0; i < owner_->GetCount(); ++i) list_->Add(owner_->GetItemAt(i));
            manager_.AddNotifier(this);
            return 0;
        }
        if (msg == win::WM_KILLFOCUS) {
            // For WM_KILLFOCUS, wParam is the window that receives the focus. Closing is posted,
            // so the popup is not torn down inside the message being handled.
            if (reinterpret_cast<HWND>(wParam) != hwnd_) PostMessage(win::WM_CLOSE);
        } else if (msg == win::WM_KEYDOWN && wParam == win::VK_ESCAPE) {
            PostMessage(win::WM_CLOSE);
            return 0;
        } else if (msg == win::WM_KEYDOWN && wParam == win::VK_RETURN) {
            // The arrow keys have already selected the row, so SelectItem finds the index
            // unchanged and Enter only closes the popup.
            Choose(owner_ ? owner_->GetCurSel() : -1);
            return 0;
        } else if (msg == win::WM_KEYDOWN && (wParam == win::VK_UP || wParam == win::VK_DOWN) && owner_) {
            // Each arrow step selects at once and raises "itemselect" while the popup stays open;
            // at either end the key does nothing.
            int next = owner_->GetCurSel() + (wParam == win::VK_UP ? -1 : 1);
            if (next >= 0 && next < owner_->GetCount()) owner_->SelectItem(next);
            return 0;
        }
        LRESULT lRes = 0;
        if (manager_.MessageHandler(msg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }

    void Notify(TNotifyUI& msg) override {
        if (msg.sType == L"itemclick" && msg.pSender) {
            auto* item = static_cast<IListItemUI*>(msg.pSender->GetInterface(L"ListItem"));
            if (item) Choose(item->GetIndex());
        }
    }

    // The close is only posted, so the popup still exists while SelectItem runs its notifications.
    // An index of -1 closes without touching the selection.
    void Choose(int index) {
        CComboUI* owner = owner_;
        PostMessage(win::WM_CLOSE);
        if (owner && index >= 0) owner->SelectItem(index, false);
    }

    // Gives the items back to the combo (its manager, its parenthood).
    void GiveBack() {
        if (!list_ || !owner_) return;
        // The list does not destroy its items, so this only detaches them; the loop then makes the
        // combo their parent again. Clearing list_ turns a second call into a no-op.
        list_->RemoveAll();
        for (int i = 0; i < owner_->GetCount(); ++i)
            if (CControlUI* c = owner_->GetItemAt(i)) c->SetManager(owner_->GetManager(), owner_, false);
        list_ = nullptr;
    }

    // The popup's normal end: the items go back, the combo forgets the window and drops its pushed
    // look, and the object deletes itself. After Detach there is no owner and only the deletion is
    // left.
    void OnFinalMessage(HWND) override {
        GiveBack();
        if (owner_) {
            owner_->window_ = nullptr;
            owner_->state_ &= ~UISTATE_PUSHED;
            owner_->Invalidate();
        }
        delete this;
    }

    void Detach() {
        GiveBack();
        owner_ = nullptr;
    }

private:
    CComboUI* owner_;
    CPaintManagerUI manager_;
    CVerticalLayoutUI* list_ = nullptr;
};

CComboUI::CComboUI() = default;

CComboUI::~CComboUI() {
    if (window_) {
        // Must happen here, while the base class still holds the items: GiveBack walks them
        // through the combo. With the owner cleared, destroying the window no longer reaches back
        // into this object.
        window_->Detach();
        if (win::IsWindow(window_->GetHWND())) win::DestroyWindow(window_->GetHWND());
    }
}

const wchar_t* CComboUI::GetClass() const { return L"ComboBoxUI"; }

void* CComboUI::GetInterface(const CDuiString& name) {
    if (name == L"Combo") return static_cast<CComboUI*>(this);
    // The cast is needed because the result is a void*: IListOwnerUI is a second base, and its
    // address differs from that of the combo itself.
    if (name == L"IListOwner") return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CComboUI::GetControlFlags() const { return static_cast<UINT>(UIFLAG_TABSTOP); }

bool CComboUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    if (auto* item = static_cast<IListItemUI*>(control->GetInterface(L"ListItem"))) item->SetOwner(this);
    Reindex();
    // An item put at or before the selected one pushes it down: with 2 selected, inserting at 1
    // makes it 3. No selection (-1) is below any valid index and stays.
    if (curSel_ >= index) ++curSel_;
    return true;
}

// The base version calls its own RemoveAt by qualified name and would bypass the override below.
bool CComboUI::Remove(CControlUI* control, bool doNotDestroy) {
    // Through RemoveAt, which keeps the selection and the item indexes right.
    int index = GetItemIndex(control);
    return index >= 0 && RemoveAt(index, doNotDestroy);
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy) {
    if (!CContainerUI::RemoveAt(index, doNotDestroy)) return false;
    Reindex();
    // Removing the selected item leaves no selection; removing an earlier one shifts it, so 3
    // becomes 2 when item 1 goes. No "itemselect" is raised for either.
    if (curSel_ == index) curSel_ = -1;
    else if (curSel_ > index) --curSel_;
    return true;
}

void CComboUI::RemoveAll() {
    curSel_ = -1;
    CContainerUI::RemoveAll();
}

void CComboUI::Reindex() {
    for (int i = 0; i < GetCount(); ++i)
        if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(L"ListItem"))) item->SetIndex(i);
}

// Deselects the old item, then selects the new one and notifies. An index without a list item
// clears the selection, sends no notification and returns false; choosing the current index again
// returns true and does nothing.
bool CComboUI::SelectItem(int index, bool) {
    if (index == curSel_) return true;
    int old = curSel_;
    if (curSel_ >= 0)
        if (auto* item = static_cast<IListItemUI*>(GetItemAt(curSel_)->GetInterface(L"ListItem"))) {
            // Cleared before the item is told, so code run by Select already sees no selection.
            curSel_ = -1;
            item->Select(false);
        }
    curSel_ = -1;
    CControlUI* c = GetItemAt(index);
    auto* item = c ? static_cast<IListItemUI*>(c->GetInterface(L"ListItem")) : nullptr;
    if (!item) {
        Invalidate();
        return false;
    }
    curSel_ = index;
    item->Select(true);
    Invalidate();
    if (manager_) manager_->SendNotify(this, L"itemselect", static_cast<WPARAM>(curSel_), old);
    return true;
}

CDuiString CComboUI::GetText() const {
    // With nothing selected the index is -1, GetItemAt gives null and the combo's own text is
    // used.
    CControlUI* c = GetItemAt(curSel_);
    return c ? c->GetText() : CControlUI::GetText();
}

bool CComboUI::Activate() {
    if (!CControlUI::Activate()) return false;
    // An open popup, or a combo that has no window yet, counts as activated but opens nothing.
    if (window_ || !manager_ || !manager_->GetPaintWindow()) return true;
    window_ = new CComboWnd(this);
    window_->Open();
    if (manager_) manager_->SendNotify(this, L"dropdown");
    return true;
}

void CComboUI::CloseDropDown() {
    if (window_) window_->Close();
}

void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
            if (IsEnabled()) {
                // Stays set while the popup is open; OnFinalMessage clears it.
                state_ |= UISTATE_PUSHED;
                Activate();
            }
            return;
        case UIEVENT_MOUSEENTER:
            state_ |= UISTATE_HOT;
            Invalidate();
            break;
        case UIEVENT_MOUSELEAVE:
            state_ &= ~UISTATE_HOT;
            Invalidate();
            break;
        case UIEVENT_KEYDOWN:
            if (event.chKey == win::VK_UP && curSel_ > 0) SelectItem(curSel_ - 1);
            else if (event.chKey == win::VK_DOWN && curSel_ + 1 < GetCount()) SelectItem(curSel_ + 1);
            return;
        case UIEVENT_SCROLLWHEEL:
            // Swallowed, so the wheel neither changes the selection nor reaches the container's
            // scrolling.
            return;
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

// The two empty branches consume their names on purpose of the order here: passed on, "vscrollbar"
// would make the container create a scroll bar for the combo itself.
void CComboUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"textpadding") SetTextPadding(ParseRectAttr(value));
    else if (images_.SetAttribute(name, value)) Invalidate();
    else if (name == L"dropboxsize") dropSize_ = ParseSizeAttr(value);
    else if (ApplyListInfoAttribute(info_, name, value)) {
    } else if (name == L"dropbox" || name == L"vscrollbar") {
    } else CContainerUI::SetAttribute(name, value);
}

CControlUI* CComboUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    // Its items show in the drop-down, not here: a point on the combo is the combo.
    if (flags & UIFIND_HITTEST) return CControlUI::FindControl(proc, data, flags);
    return CContainerUI::FindControl(proc, data, flags);
}

void CComboUI::SetPosInternal(RECT rc, bool needInvalidate) {
    // The rows live in the drop-down; here only the combo itself is placed.
    CControlUI::SetPosInternal(rc, needInvalidate);
}

void CComboUI::DoPaint(CCanvas& canvas, const RECT& rcPaint) {
    RECT paint;
    if (!IntersectRectUI(&paint, rcPaint, rcItem_)) return;
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    const CDuiString& image = images_.Pick(state_, IsEnabled(), focused_);
    if (!image.empty()) DrawImage(canvas, image);
    // A combo without pictures of its own shows the standard drop arrow at its right,
    // and its text keeps clear of it.
    const bool arrow = images_.normal.empty() && rcItem_.right - rcItem_.left > 2 * kDropArrowWidth;
    if (arrow) {
        const DWORD colour = IsEnabled() ? 0xFF606060 : 0xFFB0B0B0;
        const int x = rcItem_.right - kDropArrowWidth + 3, y = (rcItem_.top + rcItem_.bottom) / 2 - 2;
        // Four rows, each one pixel high and two narrower than the last, form a triangle pointing
        // down. With the right edge at 100, x is 89 and the rows span 89-96, 90-95, 91-94 and
        // 92-93.
        for (int i = 0; i < 4; ++i) canvas.FillRect(CanvasRect{x + i, y + i, x + 7 - i, y + i + 1}, colour);
    }
    CControlUI* c = GetItemAt(curSel_);
    if (c) {
        RECT rc{rcItem_.left + textPadding_.left, rcItem_.top + textPadding_.top, rcItem_.right - textPadding_.right,
                rcItem_.bottom - textPadding_.bottom};
        if (arrow) rc.right = std::min<LONG>(rc.right, rcItem_.right - kDropArrowWidth);
        // Shown as the drop-down shows it: across by the items' alignment, always centred down.
        UINT style = (info_.uTextStyle & (kTextCenter | kTextRight)) | kTextVCenter | kTextSingleLine;
        CRenderEngine::DrawText(canvas, manager_, rc, c->GetText(), info_.dwTextColor, info_.nFont, style);
    }
    PaintBorder(canvas);
}

}  // namespace dui
