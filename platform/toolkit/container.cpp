/*
 * Holds an ordered list of child controls and passes layout, painting, visibility, the manager and
 * searches on to them. Adding ties a child to this container and its manager; removing unties it
 * and, if autoDestroy_ is set, deletes it now or through the manager. An optional vertical scroll
 * bar is kept apart from the children, and scrollY_ mirrors its position. InnerRect is the shared
 * measure: layout, hit testing and painting all use it, so a visible bar narrows all three alike.
 */
#include "platform/toolkit/container.h"

#include <algorithm>

#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/scroll_bar.h"

namespace dui {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children go first, while the manager can still forget them.
    std::vector<CControlUI*> items;
    // Swapped out first, so anything a child's destructor asks of this container finds an empty
    // list instead of half-deleted children.
    items.swap(items_);
    if (autoDestroy_)
        for (CControlUI* c : items) delete c;
    delete vscroll_;
}

const wchar_t* CContainerUI::GetClass() const { return L"ContainerUI"; }

void* CContainerUI::GetInterface(const CDuiString& name) {
    if (name == L"IContainer" || name == L"Container") return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    auto it = std::find(items_.begin(), items_.end(), control);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// The index is the place after the move: in a, b, c, d, moving a to 2 gives b, c, a, d. The child
// is neither reaped nor given a new parent.
bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    int from = CContainerUI::GetItemIndex(control);
    if (from < 0 || index < 0 || index >= static_cast<int>(items_.size())) return false;
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, control);
    NeedUpdate();
    return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(items_.size()); }

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // An index equal to the count is valid and appends.
    if (!control || index < 0 || index > static_cast<int>(items_.size())) return false;
    // With a manager the child is registered there; without one it only learns its parent, and
    // SetManager brings the manager later.
    if (manager_) manager_->InitControls(control, this);
    else control->SetManager(nullptr, this, false);
    items_.insert(items_.begin() + index, control);
    if (IsVisible()) NeedUpdate();
    else control->SetInternVisible(false);
    return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    int index = CContainerUI::GetItemIndex(control);
    if (index < 0) return false;
    return CContainerUI::RemoveAt(index, doNotDestroy);
}

// The child leaves the list before the manager forgets it, so nothing can find it here any more.
// It is deleted only if both the caller and autoDestroy_ allow it; otherwise the caller keeps a
// control without a parent.
bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* c = CContainerUI::GetItemAt(index);
    if (!c) return false;
    items_.erase(items_.begin() + index);
    if (manager_) manager_->ReapObjects(c);
    if (!doNotDestroy && autoDestroy_) {
        Discard(c);
    } else {
        c->parent_ = nullptr;
    }
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // Works on a swapped-out list, so calls made back into this container during the cleanup see
    // it empty.
    items.swap(items_);
    for (CControlUI* c : items) {
        if (manager_) manager_->ReapObjects(c);
        if (autoDestroy_) Discard(c);
        else c->parent_ = nullptr;
    }
    scrollY_ = 0;
    NeedUpdate();
}

// A manager that accepts the control takes over its deletion; otherwise it is deleted at once.
// Either way the caller must not use the pointer afterwards.
void CContainerUI::Discard(CControlUI* c) {
    if (manager_ && manager_->AddDelayedCleanup(c)) return;
    delete c;
}

bool CContainerUI::SwitchItems(int first, int second) {
    int n = static_cast<int>(items_.size());
    if (first < 0 || second < 0 || first >= n || second >= n) return false;
    std::swap(items_[static_cast<size_t>(first)], items_[static_cast<size_t>(second)]);
    NeedUpdate();
    return true;
}

void CContainerUI::SetInset(RECT inset) {
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    childPadding_ = padding;
    NeedUpdate();
}

void CContainerUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    CControlUI::SetVisible(visible);
    // Passes on IsVisible() and not the argument, since a container switched on can still be
    // hidden by its own parent.
    for (CControlUI* c : items_) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (CControlUI* c : items_) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Children get this container as their parent, whatever parent the container itself is given,
    // so a whole subtree changes manager in one call.
    for (CControlUI* c : items_) c->SetManager(manager, this, init);
    if (vscroll_) vscroll_->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

// Searches in one of two ways. A hit test goes from the top down: scroll bar, children, then the
// container itself. Other searches walk the children in order, with the container before or after
// them as UIFIND_ME_FIRST says. The first control that proc accepts ends the search.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if (flags & UIFIND_HITTEST) {
        POINT pt = *static_cast<POINT*>(data);
        if (!PtInRectUI(rcItem_, pt)) return nullptr;
        // With child hits switched off, the container answers for its whole area.
        if (!mouseChildEnabled_) {
            return mouseEnabled_ ? proc(this, data) : nullptr;
        }
        if (vscroll_ && vscroll_->IsVisible()) {
            CControlUI* r = vscroll_->FindControl(proc, data, flags);
            if (r) return r;
        }
        RECT inner = InnerRect();
        // Floating children may lie in the inset; the others only inside it.
        for (size_t i = items_.size(); i-- > 0;) {
            CControlUI* c = items_[i];
            if (!c->IsFloat() && !PtInRectUI(inner, pt)) continue;
            CControlUI* r = c->FindControl(proc, data, flags);
            if (r) return r;
        }
        return mouseEnabled_ ? proc(this, data) : nullptr;
    }
    if (flags & UIFIND_ME_FIRST) {
        CControlUI* r = CControlUI::FindControl(proc, data, flags);
        if (r) return r;
    }
    for (CControlUI* c : items_) {
        CControlUI* r = c->FindControl(proc, data, flags);
        if (r) return r;
    }
    if (vscroll_) {
        CControlUI* r = vscroll_->FindControl(proc, data, flags);
        if (r) return r;
    }
    if (!(flags & UIFIND_ME_FIRST)) return CControlUI::FindControl(proc, data, flags);
    return nullptr;
}

namespace {
CControlUI* FindByNameProc(CControlUI* c, LPVOID data) {
    return c->GetName() == *static_cast<const CDuiString*>(data) ? c : nullptr;
}
}  // namespace

CControlUI* CContainerUI::FindSubControl(const CDuiString& name) {
    // The search passes its data as a non-const pointer, so it gets a local copy of the name.
    CDuiString n = name;
    return FindControl(FindByNameProc, &n, UIFIND_ALL);
}

void CContainerUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_SCROLLWHEEL && vscroll_ && vscroll_->IsVisible() && vscroll_->IsEnabled()) {
        // The high word is a signed wheel distance: 0xFF88 read as a short is -120, which scrolls
        // down. Without the cast it would be a large positive number.
        short delta = static_cast<short>((event.wParam >> 16) & 0xFFFF);
        if (delta > 0) LineUp();
        else LineDown();
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"inset") SetInset(ParseRectAttr(value));
    else if (name == L"childpadding") SetChildPadding(ParseLengthAttr(value));
    else if (name == L"mousechild") SetMouseChildEnabled(ParseBoolAttr(value));
    else if (name == L"vscrollbar") EnableScrollBar(ParseBoolAttr(value), false);
    else if (name == L"hscrollbar") {
        // Horizontal scrolling is never shown.
    } else if (name == L"vscrollbarstyle") {
        // Kept as well as applied, because StyleScrollBar may run only later, when a manager is
        // known, and must then put this style over the defaults.
        pendingScrollStyle_ = value;
        EnableScrollBar(true, false);
        if (vscroll_) vscroll_->ApplyAttributeList(value);
    } else CControlUI::SetAttribute(name, value);
}

// Paints from back to front: background, images, text, children, scroll bar, then the border. Each
// clip pushed is popped in reverse order, and the border comes after the last pop so that the
// container's own clips do not cut it.
void CContainerUI::DoPaint(CCanvas& canvas, const RECT& rcPaint) {
    RECT paint;
    if (!IntersectRectUI(&paint, rcPaint, rcItem_)) return;
    bool round = borderRound_.cx > 0 || borderRound_.cy > 0;
    canvas.PushClip({paint.left, paint.top, paint.right, paint.bottom});
    if (round)
        canvas.PushRoundClip({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, borderRound_.cx,
                             borderRound_.cy);
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
    RECT inner = InnerRect();
    for (CControlUI* c : items_) {
        if (!c->IsVisible()) continue;
        RECT tmp;
        if (!IntersectRectUI(&tmp, paint, c->GetPos())) continue;
        if (c->IsFloat()) {
            // Floating children may reach into the inset, so they are held to the container's
            // painted area and not to the inner rectangle.
            c->DoPaint(canvas, paint);
        } else {
            RECT clip;
            if (!IntersectRectUI(&clip, paint, inner)) continue;
            canvas.PushClip({clip.left, clip.top, clip.right, clip.bottom});
            c->DoPaint(canvas, clip);
            canvas.Pop();
        }
    }
    if (vscroll_ && vscroll_->IsVisible()) vscroll_->DoPaint(canvas, paint);
    DoPostPaint(canvas, paint);
    if (round) canvas.Pop();
    canvas.Pop();
    PaintBorder(canvas);
}

SIZE CContainerUI::GetScrollPos() const { return SIZE{0, scrollY_}; }

SIZE CContainerUI::GetScrollRange() const {
    return SIZE{0, vscroll_ ? vscroll_->GetScrollRange() : 0};
}

void CContainerUI::SetScrollPos(SIZE pos) {
    if (!vscroll_) return;
    vscroll_->SetScrollPos(pos.cy);
    // Reads back what the bar accepted, which may differ from the request. If it equals scrollY_,
    // there is nothing to lay out again.
    int y = vscroll_->GetScrollPos();
    if (y == scrollY_) return;
    scrollY_ = y;
    SetPosInternal(rcItem_, true);
}

void CContainerUI::LineUp() { SetScrollPos(SIZE{0, scrollY_ - (vscroll_ ? vscroll_->GetLineSize() : 8)}); }
void CContainerUI::LineDown() { SetScrollPos(SIZE{0, scrollY_ + (vscroll_ ? vscroll_->GetLineSize() : 8)}); }
void CContainerUI::PageUp() { SetScrollPos(SIZE{0, scrollY_ - GetViewportHeight()}); }
void CContainerUI::PageDown() { SetScrollPos(SIZE{0, scrollY_ + GetViewportHeight()}); }

void CContainerUI::EnableScrollBar(bool enableVertical, bool) {
    if (enableVertical && !vscroll_) {
        vscroll_ = new CScrollBarUI;
        vscroll_->SetOwner(this);
        // Starts hidden; ProcessScrollBar shows it once the content is taller than the viewport.
        vscroll_->SetVisible(false);
        scrollStyled_ = false;
        StyleScrollBar();
    } else if (!enableVertical && vscroll_) {
        delete vscroll_;
        vscroll_ = nullptr;
        // Without a bar there is no way to scroll back, so the offset must not survive it.
        scrollY_ = 0;
    }
    NeedUpdate();
}

void CContainerUI::StyleScrollBar() {
    // The window's Default "VScrollBar" attributes, once the bar has a window.
    if (!vscroll_ || scrollStyled_ || !manager_) return;
    // Marks the styling as done, so later layouts don't apply the attributes again and undo
    // changes made since.
    scrollStyled_ = true;
    vscroll_->SetManager(manager_, this, false);
    CDuiString defaults = manager_->GetDefaultAttributeList(L"VScrollBar");
    if (!defaults.empty()) vscroll_->ApplyAttributeList(defaults);
    // Comes after the defaults, so the container's own style wins where both set the same
    // attribute.
    if (!pendingScrollStyle_.empty()) vscroll_->ApplyAttributeList(pendingScrollStyle_);
}

int CContainerUI::GetViewportHeight() const {
    RECT r = InnerRect();
    return std::max(0, static_cast<int>(r.bottom - r.top));
}

RECT CContainerUI::InnerRect() const {
    RECT rc{rcItem_.left + inset_.left, rcItem_.top + inset_.top, rcItem_.right - inset_.right,
            rcItem_.bottom - inset_.bottom};
    if (vscroll_ && vscroll_->IsVisible()) rc.right -= vscroll_->GetThickness();
    // Insets or a bar wider than the control give an empty rectangle, never an inverted one: left
    // 10 and right 4 become 10 and 10.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

// Fits the bar to the content. With rc 100 high, insets of 5 and 5 and content of 250, the
// viewport is 90 and the range 160, so an offset of 200 is pulled back to 160. Returns true when
// the bar appeared or vanished, which changes the width InnerRect leaves for the children.
bool CContainerUI::ProcessScrollBar(RECT rc, int contentHeight) {
    contentHeight_ = contentHeight;
    if (!vscroll_) return false;
    StyleScrollBar();
    int viewport = std::max(0, static_cast<int>(rc.bottom - rc.top) - static_cast<int>(inset_.top + inset_.bottom));
    bool need = contentHeight > viewport;
    // Compared before SetVisible below, which would wipe out the difference.
    bool changed = need != vscroll_->IsVisible();
    vscroll_->SetVisible(need);
    // The bar also follows the container's own visibility.
    vscroll_->SetInternVisible(IsVisible());
    int range = need ? contentHeight - viewport : 0;
    vscroll_->SetScrollRange(range);
    if (scrollY_ > range) scrollY_ = range;
    vscroll_->SetScrollPos(scrollY_);
    if (need) {
        int w = vscroll_->GetThickness();
        vscroll_->SetPosInternal(RECT{rc.right - inset_.right - w, rc.top + inset_.top, rc.right - inset_.right,
                                      rc.bottom - inset_.bottom},
                                 false);
    }
    return changed;
}

void CContainerUI::SetPosInternal(RECT rc, bool needInvalidate) {
    CControlUI::SetPosInternal(rc, needInvalidate);
    if (items_.empty()) return;
    RECT inner = InnerRect();
    for (size_t i = 0; i < items_.size(); ++i) {
        CControlUI* c = items_[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) SetFloatPos(static_cast<int>(i));
        else c->SetPosInternal(inner, false);
    }
}

// Places a floating child relative to the container's outer corner, ignoring the inset. A fixed
// size wins over the float rectangle: with the container at 50 and a float from 10 to 40, the
// child spans 60 to 90, or 60 to 160 if its fixed width is 100.
void CContainerUI::SetFloatPos(int index) {
    CControlUI* c = GetItemAt(index);
    if (!c || !c->IsVisible() || !c->IsFloat()) return;
    RECT f = c->GetFloatPos();
    int w = c->GetFixedWidth() > 0 ? c->GetFixedWidth() : static_cast<int>(f.right - f.left);
    int h = c->GetFixedHeight() > 0 ? c->GetFixedHeight() : static_cast<int>(f.bottom - f.top);
    RECT abs{rcItem_.left + f.left, rcItem_.top + f.top, rcItem_.left + f.left + w, rcItem_.top + f.top + h};
    c->SetPosInternal(abs, false);
}

}  // namespace dui
