/*
 * Implements a list made of a header and a scrolling body, plus two kinds of row: a container and
 * a single text. The list's item methods pass through to the body, so an index means a row and not
 * the header or body. Rows handle clicks and hovering themselves and hand arrow keys to the list,
 * which moves the selection and sends wheel events to the body. Selection is held twice, as
 * curSel_ in the list and selected_ in the row, and the two sides call each other to keep them
 * equal. Rows read shared colours, font and padding from the list's TListInfoUI when they paint.
 */
#include "platform/toolkit/list.h"

#include <algorithm>

#include "platform/toolkit/label.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"
#include "platform/toolkit/scroll_bar.h"
#include "platform/win32/input.h"

namespace dui {
namespace {

// Climbs the parent chain from c, so root counts as containing itself and a null c gives false.
bool Contains(CControlUI* root, CControlUI* c) {
    for (CControlUI* p = c; p; p = p->GetParent())
        if (p == root) return true;
    return false;
}

// A row's background: selected, hot, its own or the list's colour, in that order.
void PaintRowBackground(CCanvas& canvas, const RECT& rc, IListOwnerUI* owner, bool selected, bool hot, DWORD own) {
    // Zero means "not set" for these colours. A row both selected and hot, with no selected colour
    // in the list, gets the hot colour; if that is zero too, its own, then the list's. If all are
    // zero nothing is filled and what lies behind shows through.
    DWORD colour = own;
    if (owner) {
        TListInfoUI* info = owner->GetListInfo();
        if (selected && info->dwSelectedBkColor) colour = info->dwSelectedBkColor;
        else if (hot && info->dwHotBkColor) colour = info->dwHotBkColor;
        else if (!colour) colour = info->dwBkColor;
    }
    if (colour) canvas.FillRect({rc.left, rc.top, rc.right, rc.bottom}, colour);
}

// GetInterface hands back a void pointer, so the row classes convert to IListItemUI before
// returning it. Returning plain this there could give a wrong address here, as a row has more than
// one base class.
IListItemUI* AsItem(CControlUI* c) { return c ? static_cast<IListItemUI*>(c->GetInterface(L"ListItem")) : nullptr; }

}  // namespace

const wchar_t* CListBodyUI::GetClass() const { return L"ListBodyUI"; }

void CListBodyUI::DoEvent(TEventUI& event) {
    // The wheel must stay here. The list passes wheel events down to the body, so sending them
    // back to the owner would make the two call each other without end.
    if (event.Type == UIEVENT_SCROLLWHEEL) {
        CVerticalLayoutUI::DoEvent(event);
        return;
    }
    if (owner_) owner_->DoEvent(event);
    else CVerticalLayoutUI::DoEvent(event);
}

const wchar_t* CListHeaderUI::GetClass() const { return L"ListHeaderUI"; }

void* CListHeaderUI::GetInterface(const CDuiString& name) {
    if (name == L"ListHeader") return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// The base class AddAt is named on purpose: the list's own AddAt would treat these two parts as a
// new header and a row.
CListUI::CListUI() : header_(new CListHeaderUI), body_(new CListBodyUI(this)) {
    CContainerUI::AddAt(header_, 0);
    CContainerUI::AddAt(body_, 1);
    // An empty header takes no room; a layout's <ListHeader> replaces it.
    header_->SetVisible(false);
}

const wchar_t* CListUI::GetClass() const { return L"ListUI"; }

void* CListUI::GetInterface(const CDuiString& name) {
    if (name == L"List") return static_cast<CListUI*>(this);
    // SetOwner in the rows casts this pointer back to IListOwnerUI, so it has to be converted to
    // that type here.
    if (name == L"IList" || name == L"IListOwner") return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

UINT CListUI::GetControlFlags() const { return static_cast<UINT>(UIFLAG_TABSTOP); }

CControlUI* CListUI::GetItemAt(int index) const { return body_->GetItemAt(index); }
int CListUI::GetItemIndex(CControlUI* control) const { return body_->GetItemIndex(control); }

bool CListUI::SetItemIndex(CControlUI* control, int index) {
    int from = body_->GetItemIndex(control);
    if (!body_->SetItemIndex(control, index)) return false;
    // Rows from the lower of the two places onwards may have shifted. Moving row 5 to 2 renumbers
    // from 2.
    Reindex(std::min(from, index));
    return true;
}

int CListUI::GetCount() const { return body_->GetCount(); }

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
    if (!control) return false;
    // A control that answers to "ListHeader" takes the place of the present header, in front of
    // the body, and the given index is not used.
    if (control->GetInterface(L"ListHeader")) {
        CContainerUI::Remove(header_);
        header_ = static_cast<CListHeaderUI*>(control->GetInterface(L"ListHeader"));
        return CContainerUI::AddAt(header_, 0);
    }
    if (!body_->AddAt(control, index)) return false;
    // A control without the "ListItem" interface can still sit among the rows, but it gets no
    // owner or index and SelectItem refuses it.
    if (IListItemUI* item = AsItem(control)) item->SetOwner(this);
    Reindex(index);
    // Keeps the selection on the same row: inserting at 2 while row 2 is selected makes curSel_ 3.
    if (curSel_ >= index) ++curSel_;
    return true;
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) {
    int index = GetItemIndex(control);
    return index >= 0 && RemoveAt(index, doNotDestroy);
}

bool CListUI::RemoveAt(int index, bool doNotDestroy) {
    if (!body_->RemoveAt(index, doNotDestroy)) return false;
    Reindex(index);
    // Removing the selected row leaves none selected, and this method sends no "itemselect" for
    // it. Removing row 1 while row 4 is selected makes curSel_ 3.
    if (curSel_ == index) curSel_ = -1;
    else if (curSel_ > index) --curSel_;
    return true;
}

void CListUI::RemoveAll() {
    curSel_ = -1;
    body_->RemoveAll();
}

// Rows use their stored index to select themselves and to report hovering, so this has to run
// after each insertion, removal or move. A negative start counts as 0.
void CListUI::Reindex(int from) {
    for (int i = std::max(0, from); i < body_->GetCount(); ++i)
        if (IListItemUI* item = AsItem(body_->GetItemAt(i))) item->SetIndex(i);
}

bool CListUI::SelectItem(int index, bool takeFocus) {
    // Also ends the round trip when selection starts in the list: Select(true) on the row calls
    // back with the same index and stops here.
    if (index == curSel_) return true;
    int old = curSel_;
    if (curSel_ >= 0) {
        // Deselecting a row does not call back into the list, so it is fine to do this halfway
        // through a change.
        if (IListItemUI* item = AsItem(GetItemAt(curSel_))) item->Select(false);
        curSel_ = -1;
    }
    // A negative index clears the selection. It reports -1 as the new row and returns false, since
    // no row ends up selected.
    if (index < 0) {
        if (manager_) manager_->SendNotify(this, L"itemselect", static_cast<WPARAM>(-1), old);
        return false;
    }
    CControlUI* c = GetItemAt(index);
    IListItemUI* item = AsItem(c);
    if (!c || !c->IsVisible() || !c->IsEnabled() || !item) return false;
    // Must be set before Select(true), because the row calls SelectItem again and only the equal
    // index stops that call.
    curSel_ = index;
    item->Select(true);
    EnsureVisible(index);
    if (takeFocus) c->SetFocus();
    if (manager_) manager_->SendNotify(this, L"itemselect", static_cast<WPARAM>(curSel_), old);
    return true;
}

// Scrolls by just the amount the row sticks out. With the body at 100 to 300, a row at 290 to 320
// adds 20 to the offset and one at 80 to 110 takes 20 off. Row positions already include the
// current scroll offset, so the difference can be applied directly.
void CListUI::EnsureVisible(int index) {
    CControlUI* c = GetItemAt(index);
    if (!c || !body_->GetVerticalScrollBar()) return;
    RECT item = c->GetPos(), view = body_->GetPos();
    SIZE pos = body_->GetScrollPos();
    if (item.top < view.top) pos.cy -= view.top - item.top;
    else if (item.bottom > view.bottom) pos.cy += item.bottom - view.bottom;
    else return;
    body_->SetScrollPos(pos);
}

SIZE CListUI::GetScrollPos() const { return body_->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return body_->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE pos) { body_->SetScrollPos(pos); }
void CListUI::EnableScrollBar(bool enableVertical, bool enableHorizontal) {
    body_->EnableScrollBar(enableVertical, enableHorizontal);
}

void CListUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_KEYDOWN) {
        switch (event.chKey) {
            case win::VK_UP:
                if (curSel_ > 0) SelectItem(curSel_ - 1, true);
                return;
            case win::VK_DOWN:
                // With nothing selected curSel_ is -1, so Down picks row 0, while Up does nothing.
                if (curSel_ + 1 < GetCount()) SelectItem(curSel_ + 1, true);
                return;
            case win::VK_RETURN:
                if (CControlUI* c = GetItemAt(curSel_)) c->Activate();
                return;
            default:
                break;
        }
    }
    if (event.Type == UIEVENT_SCROLLWHEEL) {
        body_->DoEvent(event);
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    // The header shows only if it already has children when this attribute is applied, whatever
    // the value says.
    if (name == L"header") header_->SetVisible(value != L"hidden" && header_->GetCount() > 0);
    else if (name == L"headerbkimage") header_->SetBkImage(value);
    else if (name == L"vscrollbar") EnableScrollBar(ParseBoolAttr(value), false);
    else if (name == L"hscrollbar") {
    } else if (!ApplyListInfoAttribute(info_, name, value)) {
        CVerticalLayoutUI::SetAttribute(name, value);
    }
}

// Returns false for a name it does not know, which lets the list hand the attribute on to its base
// class. Values go into the shared settings and this function asks for no repaint.
bool ApplyListInfoAttribute(TListInfoUI& info, const CDuiString& name, const CDuiString& value) {
    if (name == L"itemfont") info.nFont = ParseIntAttr(value);
    else if (name == L"itemalign") info.uTextStyle = ParseAlignAttr(info.uTextStyle, value);
    else if (name == L"itemendellipsis") {
        if (ParseBoolAttr(value)) info.uTextStyle |= kTextEndEllipsis;
        else info.uTextStyle &= ~kTextEndEllipsis;
    } else if (name == L"itemtextpadding") info.rcTextPadding = ParseRectAttr(value);
    else if (name == L"itemtextcolor") info.dwTextColor = ParseColourAttr(value);
    else if (name == L"itembkcolor") info.dwBkColor = ParseColourAttr(value);
    else if (name == L"itemselectedtextcolor") info.dwSelectedTextColor = ParseColourAttr(value);
    else if (name == L"itemselectedbkcolor") info.dwSelectedBkColor = ParseColourAttr(value);
    else if (name == L"itemhottextcolor") info.dwHotTextColor = ParseColourAttr(value);
    else if (name == L"itemhotbkcolor") info.dwHotBkColor = ParseColourAttr(value);
    else if (name == L"itemdisabledtextcolor") info.dwDisabledTextColor = ParseColourAttr(value);
    else if (name == L"itemlinecolor") info.dwLineColor = ParseColourAttr(value);
    else if (name == L"itemshowhtml") info.bShowHtml = ParseBoolAttr(value);
    else return false;
    return true;
}

const wchar_t* CListContainerElementUI::GetClass() const { return L"ListContainerElementUI"; }

void* CListContainerElementUI::GetInterface(const CDuiString& name) {
    if (name == L"ListItem") return static_cast<IListItemUI*>(this);
    if (name == L"ListContainerElement") return static_cast<CListContainerElementUI*>(this);
    return CContainerUI::GetInterface(name);
}

// Rows are not tab stops; the list itself is, and the arrow keys move between rows.
UINT CListContainerElementUI::GetControlFlags() const { return 0; }

// A null owner detaches the row, after which it paints with its own background colour and handles
// keys without a list.
void CListContainerElementUI::SetOwner(CControlUI* owner) {
    owner_ = owner ? static_cast<IListOwnerUI*>(owner->GetInterface(L"IListOwner")) : nullptr;
}

bool CListContainerElementUI::Select(bool select) {
    if (!IsEnabled()) return false;
    if (selected_ == select) return true;
    // Set before the list is called: SelectItem answers with Select(true), which then finds
    // nothing to change and returns. Clearing does not tell the list, because the list clears the
    // old row itself while moving to a new one.
    selected_ = select;
    if (select && owner_) owner_->SelectItem(index_);
    Invalidate();
    return true;
}

bool CListContainerElementUI::Activate() {
    if (!CContainerUI::Activate()) return false;
    if (manager_) manager_->SendNotify(this, L"itemactivate");
    return true;
}

void CListContainerElementUI::SetVisible(bool visible) {
    CContainerUI::SetVisible(visible);
    if (!IsVisible() && selected_) {
        // Cleared first, so that the Select(false) coming back from SelectItem(-1) has nothing
        // left to do.
        selected_ = false;
        if (owner_) owner_->SelectItem(-1);
    }
}

void CListContainerElementUI::SetEnabled(bool enable) {
    CContainerUI::SetEnabled(enable);
    // Without this a row disabled under the pointer would go on being painted in the hot colour.
    if (!enable) hot_ = false;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    // Only types strictly between the two markers count as mouse events here. A row with the mouse
    // turned off lets the list have them.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (owner_) owner_->DoEvent(event);
        else CContainerUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        // The right button selects the row as well, but only the left one sends "itemclick".
        case UIEVENT_RBUTTONDOWN:
            if (IsEnabled()) {
                Select();
                Invalidate();
                // A program selecting a row (key 0xFFFF) is not a click.
                if (event.Type == UIEVENT_BUTTONDOWN && event.chKey != 0xFFFF && manager_)
                    manager_->SendNotify(this, L"itemclick", 1, 0);
            }
            return;
        case UIEVENT_DBLCLICK:
            if (IsEnabled()) Activate();
            return;
        case UIEVENT_KEYDOWN:
            // Return activates this very row; other keys, such as the arrows, go to the list.
            if (IsKeyboardEnabled() && IsEnabled() && event.chKey == win::VK_RETURN) {
                Activate();
                return;
            }
            if (owner_) owner_->DoEvent(event);
            return;
        case UIEVENT_MOUSEENTER:
            // Events can also come from the row's parts; only those sent to the row itself raise
            // "controlhot".
            if (event.pSender == this && manager_) manager_->SendNotify(this, L"controlhot");
            if (!IsEnabled()) return;
            // The pointer passing from one part of the row to another must not raise "itemhot"
            // again.
            if (event.lParam == kPointerEvent && hot_) return;
            hot_ = true;
            Invalidate();
            if (manager_) manager_->SendNotify(this, L"itemhot", static_cast<WPARAM>(index_), 0);
            return;
        case UIEVENT_MOUSELEAVE:
            if (event.pSender == this && manager_) manager_->SendNotify(this, L"controlleave");
            // GetHot has to name the newly entered control by now. If it still named the one being
            // left, Contains would be true and the row would stay hot.
            if (event.lParam == kPointerEvent && manager_) {
                // Moving between the row's own parts does not leave the row.
                CControlUI* now = manager_->GetHot();
                if (now && Contains(this, now)) return;
            }
            // A pointer leave on a row that is not hot is dropped, so it sends no "itemleave";
            // other leave events go through regardless.
            if (!hot_ && event.lParam == kPointerEvent) return;
            hot_ = false;
            Invalidate();
            if (manager_) manager_->SendNotify(this, L"itemleave", static_cast<WPARAM>(index_), 0);
            return;
        case UIEVENT_SCROLLWHEEL:
        case UIEVENT_CONTEXTMENU:
            // A row with its own context menu leaves this switch and lets the base class handle
            // the event; otherwise the list gets it.
            if (event.Type == UIEVENT_CONTEXTMENU && IsContextMenuUsed()) break;
            if (owner_) {
                // Gives null if the owner is not a control, and the event then ends here.
                auto* list = dynamic_cast<CControlUI*>(owner_);
                if (list) list->DoEvent(event);
            }
            return;
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

void CListContainerElementUI::PaintBkColor(CCanvas& canvas) {
    PaintRowBackground(canvas, rcItem_, owner_, selected_, hot_, bkColor_);
}

void CListContainerElementUI::DoPostPaint(CCanvas& canvas, const RECT& rcPaint) {
    // The line takes the row's last pixel row: with a bottom of 40 it fills 39 to 40. It is drawn
    // before the base class call, so whatever that paints lies on top. A zero colour means no
    // line.
    if (owner_ && owner_->GetListInfo()->dwLineColor)
        canvas.FillRect({rcItem_.left, rcItem_.bottom - 1, rcItem_.right, rcItem_.bottom},
                        owner_->GetListInfo()->dwLineColor);
    CContainerUI::DoPostPaint(canvas, rcPaint);
}

const wchar_t* CListLabelElementUI::GetClass() const { return L"ListLabelElementUI"; }

void* CListLabelElementUI::GetInterface(const CDuiString& name) {
    if (name == L"ListItem") return static_cast<IListItemUI*>(this);
    if (name == L"ListLabelElement") return static_cast<CListLabelElementUI*>(this);
    return CLabelUI::GetInterface(name);
}

void CListLabelElementUI::SetOwner(CControlUI* owner) {
    owner_ = owner ? static_cast<IListOwnerUI*>(owner->GetInterface(L"IListOwner")) : nullptr;
}

bool CListLabelElementUI::Select(bool select) {
    if (!IsEnabled()) return false;
    if (selected_ == select) return true;
    // The same handshake as in the container row: the flag changes before the list is called,
    // which ends the mutual calls.
    selected_ = select;
    if (select && owner_) owner_->SelectItem(index_);
    Invalidate();
    return true;
}

SIZE CListLabelElementUI::EstimateSize(SIZE available) {
    // Without a fixed height the row is as tall as one line in the list's font plus 8, whatever
    // its text: a line of 16 gives 24. A height above zero also keeps the body's vertical layout
    // from treating the row as adjustable and stretching it. A width of zero is passed on and
    // makes the row fill the body.
    if (cxyFixed_.cy == 0) {
        int font = owner_ ? owner_->GetListInfo()->nFont : font_;
        SIZE sz = CRenderEngine::GetTextSize(manager_, L"A", font, kTextSingleLine, 0);
        return SIZE{cxyFixed_.cx, sz.cy + 8};
    }
    return CLabelUI::EstimateSize(available);
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
            if (IsEnabled()) {
                Select();
                if (event.chKey != 0xFFFF && manager_) manager_->SendNotify(this, L"itemclick", 1, 0);
            }
            return;
        case UIEVENT_DBLCLICK:
            if (IsEnabled() && manager_) manager_->SendNotify(this, L"itemactivate");
            return;
        case UIEVENT_MOUSEENTER:
            hot_ = true;
            Invalidate();
            if (manager_) manager_->SendNotify(this, L"itemhot", static_cast<WPARAM>(index_), 0);
            return;
        case UIEVENT_MOUSELEAVE:
            hot_ = false;
            Invalidate();
            if (manager_) manager_->SendNotify(this, L"itemleave", static_cast<WPARAM>(index_), 0);
            return;
        case UIEVENT_KEYDOWN:
            // Return goes to the list too, which activates its selected row.
            if (owner_) owner_->DoEvent(event);
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CListLabelElementUI::PaintBkColor(CCanvas& canvas) {
    PaintRowBackground(canvas, rcItem_, owner_, selected_, hot_, bkColor_);
}

void CListLabelElementUI::PaintText(CCanvas& canvas) {
    // Without a list the label draws with its own font, colours and padding; with one, those come
    // from the list's settings.
    if (!owner_) {
        CLabelUI::PaintText(canvas);
        return;
    }
    TListInfoUI* info = owner_->GetListInfo();
    DWORD colour = info->dwTextColor;
    // A disabled row takes the disabled colour even if it is zero, while a zero selected or hot
    // colour is skipped in favour of the next choice.
    if (!IsEnabled()) colour = info->dwDisabledTextColor;
    else if (selected_ && info->dwSelectedTextColor) colour = info->dwSelectedTextColor;
    else if (hot_ && info->dwHotTextColor) colour = info->dwHotTextColor;
    // Padding is taken off inwards on each side: a row from 10 to 210 with 4 left and 6 right
    // draws its text from 14 to 204.
    RECT rc{rcItem_.left + info->rcTextPadding.left, rcItem_.top + info->rcTextPadding.top,
            rcItem_.right - info->rcTextPadding.right, rcItem_.bottom - info->rcTextPadding.bottom};
    if (info->bShowHtml) CRenderEngine::DrawHtmlText(canvas, manager_, rc, GetText(), colour, info->nFont, info->uTextStyle);
    else CRenderEngine::DrawText(canvas, manager_, rc, GetText(), colour, info->nFont, info->uTextStyle);
}

}  // namespace dui
