/*
 * Places the visible children of three kinds of container: stacked downwards, side by side, or one
 * shown page at a time over the whole inner area. The two stacking layouts measure first and place
 * second: children that report zero along the stacking axis share the room the others leave.
 * Floating children take no part in that and go to SetFloatPos instead. For tabs, curSel_ names
 * the shown page; adding, removing and selecting keep it in step with the child list, and
 * visibility decides what gets laid out.
 */
#include "platform/toolkit/layouts.h"

#include <algorithm>

#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/scroll_bar.h"

namespace dui {
namespace {

// The lower bound wins when the two conflict: Clamp(7, 10, 5) gives 10, so a minimum size beats a
// smaller maximum.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

const wchar_t* CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

void* CVerticalLayoutUI::GetInterface(const CDuiString& name) {
    if (name == L"VerticalLayout") return this;
    return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPosInternal(RECT rc, bool needInvalidate) {
    CControlUI::SetPosInternal(rc, needInvalidate);
    // A second pass runs only when ProcessScrollBar returns true in the first, so that the inner
    // area and all sizes are taken afresh after that call. The check on pass stops it from being
    // asked again, which bounds the loop at two.
    for (int pass = 0; pass < 2; ++pass) {
        RECT inner = InnerRect();
        int availW = inner.right - inner.left, availH = inner.bottom - inner.top;
        int adjustable = 0, fixed = 0, estimated = 0;
        for (CControlUI* c : items_) {
            if (!c->IsVisible() || c->IsFloat()) continue;
            SIZE sz = c->EstimateSize(SIZE{availW, availH});
            RECT pad = c->GetPadding();
            // Zero means the child has no height of its own and wants a share of the spare room.
            // Its padding still counts as fixed.
            if (sz.cy == 0) {
                ++adjustable;
            } else {
                fixed += Clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight());
            }
            fixed += pad.top + pad.bottom;
            ++estimated;
        }
        if (estimated > 1) fixed += (estimated - 1) * childPadding_;
        int content = fixed + (adjustable ? 0 : 0);
        if (pass == 0 && vscroll_) {
            // Adjustable children take what is left, so only fixed content can overflow.
            if (ProcessScrollBar(rc, content)) continue;
        }
        // With 101 pixels of height, one child of 30 with 5 above and below, two adjustable ones
        // and a gap of 4, fixed is 30 + 10 + 8 = 48. The 53 left give expand 26 and remainder 1,
        // so the last adjustable child gets 27. When fixed content already overflows, both values
        // are 0.
        int expand = adjustable > 0 ? std::max(0, (availH - fixed) / adjustable) : 0;
        int remainder = adjustable > 0 ? std::max(0, availH - fixed - expand * adjustable) : 0;
        int y = inner.top - scrollY_;
        int seen = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            CControlUI* c = items_[i];
            if (!c->IsVisible()) continue;
            if (c->IsFloat()) {
                SetFloatPos(static_cast<int>(i));
                continue;
            }
            RECT pad = c->GetPadding();
            // The size passed in has to match the measuring loop. If a child answered zero in one
            // loop but not in the other, seen and adjustable would disagree and the remainder
            // would go astray.
            SIZE sz = c->EstimateSize(SIZE{availW, availH});
            int h;
            if (sz.cy == 0) {
                ++seen;
                h = expand + (seen == adjustable ? remainder : 0);
                // Limits are applied after the split, so what a child gives up or takes here is
                // not shared out again among the others.
                h = Clamp(h, c->GetMinHeight(), c->GetMaxHeight());
            } else {
                h = Clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight());
            }
            // Across the stack, zero means filling the width between the child's own side
            // paddings.
            int w = sz.cx == 0 ? availW - pad.left - pad.right : sz.cx;
            w = Clamp(w, c->GetMinWidth(), c->GetMaxWidth());
            y += pad.top;
            RECT r{inner.left + pad.left, y, inner.left + pad.left + w, y + h};
            c->SetPosInternal(r, false);
            y += h + pad.bottom + childPadding_;
        }
        break;
    }
}

const wchar_t* CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::GetInterface(const CDuiString& name) {
    if (name == L"HorizontalLayout") return this;
    return CContainerUI::GetInterface(name);
}

// The vertical scheme turned on its side, but in one pass and without a scroll offset, so children
// that need more than the width run past the right edge.
void CHorizontalLayoutUI::SetPosInternal(RECT rc, bool needInvalidate) {
    CControlUI::SetPosInternal(rc, needInvalidate);
    RECT inner = InnerRect();
    int availW = inner.right - inner.left, availH = inner.bottom - inner.top;
    int adjustable = 0, fixed = 0, estimated = 0;
    for (CControlUI* c : items_) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        SIZE sz = c->EstimateSize(SIZE{availW, availH});
        RECT pad = c->GetPadding();
        if (sz.cx == 0) ++adjustable;
        else fixed += Clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth());
        fixed += pad.left + pad.right;
        ++estimated;
    }
    if (estimated > 1) fixed += (estimated - 1) * childPadding_;
    int expand = adjustable > 0 ? std::max(0, (availW - fixed) / adjustable) : 0;
    int remainder = adjustable > 0 ? std::max(0, availW - fixed - expand * adjustable) : 0;
    int x = inner.left;
    int seen = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        CControlUI* c = items_[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(static_cast<int>(i));
            continue;
        }
        RECT pad = c->GetPadding();
        SIZE sz = c->EstimateSize(SIZE{availW, availH});
        int w;
        if (sz.cx == 0) {
            ++seen;
            w = expand + (seen == adjustable ? remainder : 0);
            w = Clamp(w, c->GetMinWidth(), c->GetMaxWidth());
        } else {
            w = Clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth());
        }
        int h = sz.cy == 0 ? availH - pad.top - pad.bottom : sz.cy;
        h = Clamp(h, c->GetMinHeight(), c->GetMaxHeight());
        x += pad.left;
        RECT r{x, inner.top + pad.top, x + w, inner.top + pad.top + h};
        c->SetPosInternal(r, false);
        x += w + pad.right + childPadding_;
    }
}

const wchar_t* CTabLayoutUI::GetClass() const { return L"TabLayoutUI"; }

void* CTabLayoutUI::GetInterface(const CDuiString& name) {
    if (name == L"TabLayout") return this;
    return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    // The first visible child becomes the shown page without a "tabselect". Later ones are hidden
    // until selected.
    if (curSel_ == -1 && control->IsVisible()) {
        curSel_ = GetItemIndex(control);
    } else {
        // A page put at or before the shown one pushes it along: inserting at 1 while page 2 is
        // shown makes curSel_ 3.
        if (index <= curSel_ && curSel_ >= 0 && GetCount() > 1) ++curSel_;
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
    int index = GetItemIndex(control);
    return index >= 0 && RemoveAt(index, doNotDestroy);
}

bool CTabLayoutUI::RemoveAt(int index, bool doNotDestroy) {
    if (!CContainerUI::RemoveAt(index, doNotDestroy)) return false;
    if (curSel_ == index) {
        // Has to be cleared first. After removing page 0, SelectItem(0) would otherwise take the
        // new first page for the current one and return without showing it.
        curSel_ = -1;
        if (GetCount() > 0) SelectItem(0);
    } else if (curSel_ > index) {
        --curSel_;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    curSel_ = -1;
    CContainerUI::RemoveAll();
}

// Choosing the current page succeeds without a notification. curSel_ is set before SendNotify, so
// a handler that calls GetCurSel gets the new page.
bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    if (index == curSel_) return true;
    int old = curSel_;
    curSel_ = index;
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
    NeedParentUpdate();
    if (manager_) {
        manager_->SendNotify(this, L"tabselect", static_cast<WPARAM>(curSel_), static_cast<LPARAM>(old));
    }
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) {
    int index = GetItemIndex(control);
    return index >= 0 && SelectItem(index);
}

void CTabLayoutUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"selectedid") {
        int i = ParseIntAttr(value);
        // Pages must already be added when this attribute is applied; an index beyond the current
        // count is ignored.
        if (i >= 0 && i < GetCount()) SelectItem(i);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTabLayoutUI::SetPosInternal(RECT rc, bool needInvalidate) {
    CControlUI::SetPosInternal(rc, needInvalidate);
    RECT inner = InnerRect();
    for (size_t i = 0; i < items_.size(); ++i) {
        CControlUI* c = items_[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(static_cast<int>(i));
            continue;
        }
        // A page gets the full inner area; its padding and size limits are not applied here.
        c->SetPosInternal(inner, false);
    }
}

}  // namespace dui
