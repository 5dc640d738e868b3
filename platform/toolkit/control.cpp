/*
 * Implements the base element of the control tree and the attribute parsers that other controls
 * share. Setters that change only the look store the value and call Invalidate, while those that
 * change size or place call NeedParentUpdate; both lead to the paint manager. A layout answers by
 * calling SetPosInternal, which stores the absolute rectangle and clears the update flag. Events
 * that DoEvent does not consume climb the parent chain. Text and background image strings are
 * guarded by one recursive lock shared by all controls, and the foreground colour is atomic, so a
 * worker can set them while the window paints.
 */
#include "platform/toolkit/control.h"

#include <algorithm>
#include <limits>

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "platform/toolkit/colour.h"
#include "platform/toolkit/image_string.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"
#include "platform/win32/text.h"

namespace dui {

namespace {
// The mutex is a local static, so it is built on first use and does not depend on the order of
// static initialisation. It is recursive because a thread that already holds a CUiLock may call
// GetText or GetBkImage, which lock again and would otherwise block on themselves.
std::recursive_mutex& UiMutex() {
    static std::recursive_mutex m;
    return m;
}
}  // namespace

// The object carries no state; its lifetime is the lock. All controls share the one mutex, so keep
// the scope small: a long hold stalls every other thread that reads or sets a text.
CUiLock::CUiLock() { UiMutex().lock(); }
CUiLock::~CUiLock() { UiMutex().unlock(); }

// Edges are half-open, so rectangles that merely touch do not intersect: {0,0,10,10} and
// {10,0,20,10} give left 10 and right 10, hence false and a zero rectangle. The result is built in
// a local first, so out may point at a or b.
bool IntersectRectUI(RECT* out, const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) {
        *out = RECT{0, 0, 0, 0};
        return false;
    }
    *out = r;
    return true;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    // Equal length is checked first, which also keeps the index into b within range in the loop.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (win::FoldChar(a[i]) != win::FoldChar(b[i])) return false;
    return true;
}

// "true" in any case and "1" are true; anything else, including an empty value or "yes", is false.
bool ParseBoolAttr(const CDuiString& value) { return EqualsNoCase(value, L"true") || value == L"1"; }

int ClampLayoutLength(long value) {
    return static_cast<int>(std::clamp(value, -kLayoutMaxLength, kLayoutMaxLength));
}

// Tries the full rectangle form first and falls back to reading up to four numbers, separated by
// blanks or commas, in the order left, top, right, bottom. "4,8" becomes {4,8,0,0}.
RECT ParseRectAttr(const CDuiString& value) {
    ImageRect r;
    if (!ParseRectText(value, &r)) {
        // "4" alone, or fewer values: missing ones are 0.
        int v[4] = {0, 0, 0, 0};
        const wchar_t* p = value.c_str();
        for (int i = 0; i < 4 && *p; ++i) {
            wchar_t* end = nullptr;
            v[i] = ClampLayoutLength(std::wcstol(p, &end, 10));
            // wcstol leaves end at p when it finds no number. Stopping here keeps the values read
            // so far and leaves the rest at 0, so "4,x" gives {4,0,0,0}.
            if (end == p) break;
            p = end;
            while (*p == L' ' || *p == L',') ++p;
        }
        return RECT{v[0], v[1], v[2], v[3]};
    }
    return RECT{r.left, r.top, r.right, r.bottom};
}

// The first wcstol stops at the separator and the second goes on behind it: "800,600" gives 800
// and 600. wcstol returns 0 when there is no number, so "5" gives {5,0}.
SIZE ParseSizeAttr(const CDuiString& value) {
    const wchar_t* p = value.c_str();
    wchar_t* end = nullptr;
    long cx = std::wcstol(p, &end, 10);
    p = end;
    while (*p == L' ' || *p == L',') ++p;
    long cy = std::wcstol(p, &end, 10);
    return SIZE{static_cast<LONG>(ClampLayoutLength(cx)), static_cast<LONG>(ClampLayoutLength(cy))};
}

int ParseIntAttr(const CDuiString& value) {
    const long v = std::wcstol(value.c_str(), nullptr, 10);
    // The clamp matters where long is wider than int; without it the cast could wrap a large
    // number to an unrelated one.
    return static_cast<int>(std::clamp<long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int ParseLengthAttr(const CDuiString& value) { return ClampLayoutLength(std::wcstol(value.c_str(), nullptr, 10)); }

DWORD ParseColourAttr(const CDuiString& value) { return ColourFromText(value); }

// Changes only the alignment bits named in value and keeps the rest of style. "left" and "top"
// have no bit of their own; they are the absence of the other two on their axis, so each word
// clears its rivals. With kTextCenter set, "right,vcenter" drops kTextCenter, then adds kTextRight
// and kTextVCenter. Words are case-sensitive, unknown ones are ignored, and the last word on an
// axis wins.
UINT ParseAlignAttr(UINT style, const CDuiString& value) {
    size_t i = 0;
    while (i < value.size()) {
        size_t end = value.find_first_of(L" ,\t", i);
        if (end == CDuiString::npos) end = value.size();
        CDuiString word = value.substr(i, end - i);
        // Steps over one separator. Two in a row yield an empty word, which matches nothing, and
        // after the last word i passes the size and ends the loop.
        i = end + 1;
        if (word == L"left") style &= ~(kTextCenter | kTextRight);
        else if (word == L"center") style = (style & ~kTextRight) | kTextCenter;
        else if (word == L"right") style = (style & ~kTextCenter) | kTextRight;
        else if (word == L"top") style &= ~(kTextBottom | kTextVCenter);
        else if (word == L"vcenter") style = (style & ~kTextBottom) | kTextVCenter;
        else if (word == L"bottom") style = (style & ~kTextVCenter) | kTextBottom;
    }
    return style;
}

CControlUI::CControlUI() = default;

// Derived parts are already destroyed here, so a virtual call made on this control during
// ReapObjects reaches only the base versions.
CControlUI::~CControlUI() {
    if (manager_) manager_->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return name_; }
void CControlUI::SetName(const CDuiString& name) { name_ = name; }
const wchar_t* CControlUI::GetClass() const { return L"ControlUI"; }

void* CControlUI::GetInterface(const CDuiString& name) {
    if (name == L"Control") return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return manager_; }

// The links are stored before Init so that initialisation can use the manager and the parent. A
// control without a parent, such as the root, is not initialised here. Attaching again runs Init
// again.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    manager_ = manager;
    parent_ = parent;
    if (init && parent_) Init();
}

CControlUI* CControlUI::GetParent() const { return parent_; }

// Returns a copy made under the lock, so a later SetText from another thread cannot change the
// string the caller is using.
CDuiString CControlUI::GetText() const {
    CUiLock lock;
    return text_;
}

// An unchanged text causes no repaint. The inner block ends the lock before Invalidate, so this
// call does not hold it while going into the manager.
void CControlUI::SetText(const CDuiString& text) {
    {
        CUiLock lock;
        if (text_ == text) return;
        text_ = text;
    }
    Invalidate();
}

void CControlUI::SetBkColor(DWORD colour) {
    if (bkColor_ == colour) return;
    bkColor_ = colour;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD colour) {
    if (borderColor_ == colour) return;
    borderColor_ = colour;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD colour) {
    focusBorderColor_ = colour;
    Invalidate();
}

void CControlUI::SetForeColor(DWORD colour) {
    // exchange stores the new colour and yields the old one in a single step, so when two threads
    // set the same colour only the one that really changed it asks for a repaint.
    if (foreColor_.exchange(colour) == colour) return;
    Invalidate();
}

CDuiString CControlUI::GetBkImage() const {
    CUiLock lock;
    return bkImage_;
}

void CControlUI::SetBkImage(const CDuiString& image) {
    {
        CUiLock lock;
        if (bkImage_ == image) return;
        bkImage_ = image;
    }
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    borderSize_ = size;
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE round) {
    borderRound_ = round;
    Invalidate();
}

bool CControlUI::DrawImage(CCanvas& canvas, const CDuiString& image, const CDuiString& modify) {
    return CRenderEngine::DrawImageString(canvas, manager_, rcItem_, rcItem_, image, modify);
}

const RECT& CControlUI::GetPos() const { return rcItem_; }

// For a floating control rc is relative, and it also becomes the stored position and fixed size.
// With the parent at left 100, top 50, an rc of {10,20,60,40} gives a fixed size of 50 by 20 and
// an absolute rectangle of {110,70,160,90}. Without a parent the base is 0,0.
void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    if (float_) {
        // Floating controls are placed relative to their parent.
        floatPos_ = rc;
        cxyFixed_.cx = rc.right - rc.left;
        cxyFixed_.cy = rc.bottom - rc.top;
        RECT base = parent_ ? parent_->GetPos() : RECT{0, 0, 0, 0};
        RECT abs{base.left + rc.left, base.top + rc.top, base.left + rc.right, base.top + rc.bottom};
        SetPosInternal(abs, needInvalidate);
        return;
    }
    SetPosInternal(rc, needInvalidate);
}

// Works on absolute coordinates for floating and other controls alike. An inverted rectangle
// collapses to zero size at its left or top edge, so GetWidth and GetHeight do not go negative.
void CControlUI::SetPosInternal(RECT rc, bool needInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    RECT old = rcItem_;
    rcItem_ = rc;
    updateNeeded_ = false;
    if (needInvalidate && manager_) {
        // Both rectangles are repainted: the old one to clear what the control leaves behind, the
        // new one to show it.
        manager_->Invalidate(old);
        manager_->Invalidate(rcItem_);
    }
}

int CControlUI::GetWidth() const { return rcItem_.right - rcItem_.left; }
int CControlUI::GetHeight() const { return rcItem_.bottom - rcItem_.top; }
int CControlUI::GetX() const { return rcItem_.left; }
int CControlUI::GetY() const { return rcItem_.top; }
RECT CControlUI::GetPadding() const { return rcPadding_; }

void CControlUI::SetPadding(RECT padding) {
    rcPadding_ = padding;
    NeedParentUpdate();
}

SIZE CControlUI::GetFixedXY() const { return SIZE{floatPos_.left, floatPos_.top}; }

// Moves the relative rectangle and keeps its size: {10,10,60,30} moved to 5,5 becomes {5,5,55,25}.
// The absolute rectangle changes only when the control is next placed.
void CControlUI::SetFixedXY(SIZE xy) {
    LONG w = floatPos_.right - floatPos_.left, h = floatPos_.bottom - floatPos_.top;
    floatPos_ = RECT{xy.cx, xy.cy, xy.cx + w, xy.cy + h};
    NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const { return cxyFixed_.cx; }

void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0) return;
    cxyFixed_.cx = cx;
    // A floating control keeps its size twice, in cxyFixed_ and in floatPos_; both have to change
    // together.
    if (float_) floatPos_.right = floatPos_.left + cx;
    NeedParentUpdate();
}

int CControlUI::GetFixedHeight() const { return cxyFixed_.cy; }

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    cxyFixed_.cy = cy;
    if (float_) floatPos_.bottom = floatPos_.top + cy;
    NeedParentUpdate();
}

// For all four limits a negative value is ignored and the old one stays. A new limit does not
// alter the fixed size; it only asks for a new layout.
int CControlUI::GetMinWidth() const { return cxyMin_.cx; }
void CControlUI::SetMinWidth(int cx) {
    if (cx < 0) return;
    cxyMin_.cx = cx;
    NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return cxyMax_.cx; }
void CControlUI::SetMaxWidth(int cx) {
    if (cx < 0) return;
    cxyMax_.cx = cx;
    NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return cxyMin_.cy; }
void CControlUI::SetMinHeight(int cy) {
    if (cy < 0) return;
    cxyMin_.cy = cy;
    NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return cxyMax_.cy; }
void CControlUI::SetMaxHeight(int cy) {
    if (cy < 0) return;
    cxyMax_.cy = cy;
    NeedParentUpdate();
}

CDuiString CControlUI::GetToolTip() const { return toolTip_; }
void CControlUI::SetToolTip(const CDuiString& text) { toolTip_ = text; }
UINT_PTR CControlUI::GetTag() const { return tag_; }
void CControlUI::SetTag(UINT_PTR tag) { tag_ = tag; }
CDuiString CControlUI::GetUserData() const { return userData_; }
void CControlUI::SetUserData(const CDuiString& text) { userData_ = text; }

// Two independent flags must both be set: visible_ from SetVisible and internVisible_ from
// SetInternVisible. Keeping them apart lets a control hidden by its own flag stay hidden when the
// other one is turned back on.
bool CControlUI::IsVisible() const { return visible_ && internVisible_; }

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    bool was = IsVisible();
    visible_ = visible;
    if (focused_ && !visible && manager_) manager_->SetFocus(nullptr);
    // Layout is requested only when the combined state changed. If internVisible_ is off, toggling
    // visible_ shows no difference yet. The request goes through the parent, since Invalidate on a
    // control that is now hidden returns at once.
    if (IsVisible() != was) NeedParentUpdate();
}

// Drops the focus like SetVisible, but asks for neither layout nor repaint.
void CControlUI::SetInternVisible(bool visible) {
    internVisible_ = visible;
    if (!visible && focused_ && manager_) manager_->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const { return enabled_; }

void CControlUI::SetEnabled(bool enable) {
    if (enabled_ == enable) return;
    enabled_ = enable;
    if (!enable && focused_ && manager_) manager_->SetFocus(nullptr);
    Invalidate();
}

bool CControlUI::IsMouseEnabled() const { return mouseEnabled_; }
void CControlUI::SetMouseEnabled(bool enable) { mouseEnabled_ = enable; }
bool CControlUI::IsKeyboardEnabled() const { return keyboardEnabled_; }
void CControlUI::SetKeyboardEnabled(bool enable) { keyboardEnabled_ = enable; }
bool CControlUI::IsFocused() const { return focused_; }

void CControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

bool CControlUI::IsFloat() const { return float_; }

void CControlUI::SetFloat(bool isFloat) {
    if (float_ == isFloat) return;
    float_ = isFloat;
    NeedParentUpdate();
}

// Only the conditions named in flags are tested, and proc has the last word on a control that
// passes them. With UIFIND_HITTEST, data must point to a POINT in the same client coordinates as
// rcItem_.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if ((flags & UIFIND_HITTEST) &&
        (!mouseEnabled_ || !PtInRectUI(rcItem_, *static_cast<POINT*>(data))))
        return nullptr;
    return proc(this, data);
}

void CControlUI::Invalidate() {
    if (!IsVisible() || !manager_) return;
    RECT rc = rcItem_;
    // Clip to the visible part of the parents.
    for (CControlUI* p = parent_; p; p = p->parent_) {
        RECT tmp;
        // Leaves early when the control lies outside one of its ancestors, as nothing of it can be
        // seen. A control at {0,0,200,20} in a parent at {0,0,100,100} repaints just {0,0,100,20}.
        if (!IntersectRectUI(&tmp, rc, p->GetPos())) return;
        rc = tmp;
    }
    manager_->Invalidate(rc);
}

// A hidden control with a clear flag needs no layout and is skipped. The flag otherwise stays set
// until SetPosInternal places the control.
void CControlUI::NeedUpdate() {
    if (!IsVisible() && !updateNeeded_) return;
    updateNeeded_ = true;
    Invalidate();
    if (manager_) manager_->NeedUpdate();
}

// The parent places this control, so it is the parent that must be laid out again; a root marks
// itself. The manager is told once more at the end because NeedUpdate returns early for a hidden
// parent.
void CControlUI::NeedParentUpdate() {
    if (parent_) {
        parent_->NeedUpdate();
        parent_->Invalidate();
    } else {
        NeedUpdate();
    }
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::Init() { DoInit(); }
void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

// Cursor, focus and timer events end here and do not reach the parent. The focused_ flag follows
// the focus events alone, so SetFocus takes effect only once such an event arrives.
void CControlUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_SETCURSOR) return;
    if (event.Type == UIEVENT_SETFOCUS) {
        focused_ = true;
        Invalidate();
        return;
    }
    if (event.Type == UIEVENT_KILLFOCUS) {
        focused_ = false;
        Invalidate();
        return;
    }
    if (event.Type == UIEVENT_TIMER) {
        if (manager_) manager_->SendNotify(this, L"timer", event.wParam, event.lParam);
        return;
    }
    if (event.Type == UIEVENT_MOUSEENTER || event.Type == UIEVENT_MOUSELEAVE) {
        // Reported for the control under the mouse; containers such as list rows also see it.
        if (event.pSender == this && manager_)
            manager_->SendNotify(this, event.Type == UIEVENT_MOUSEENTER ? L"controlhot" : L"controlleave");
        if (parent_) parent_->DoEvent(event);
        return;
    }
    // A control without its own menu lets the event fall through to the parent, so a right click
    // on a child can raise "menu" for an ancestor that has it turned on.
    if (event.Type == UIEVENT_CONTEXTMENU) {
        if (IsContextMenuUsed() && manager_) {
            manager_->SendNotify(this, L"menu", event.wParam, event.lParam);
            return;
        }
    }
    if (parent_) parent_->DoEvent(event);
}

// Names are compared in lower case exactly, so callers have to fold them first; an unknown name is
// ignored without a message. Attributes act in the order they arrive, so a "width" after "pos"
// replaces the width that "pos" set.
void CControlUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"pos") {
        // "10,10,110,40" sets the relative rectangle and also a fixed size of 100 by 30. Both are
        // stored whether or not the control floats yet, so "pos" and "float" may come in either
        // order.
        RECT rc = ParseRectAttr(value);
        floatPos_ = rc;
        cxyFixed_.cx = rc.right - rc.left;
        cxyFixed_.cy = rc.bottom - rc.top;
        NeedParentUpdate();
    } else if (name == L"padding") {
        SetPadding(ParseRectAttr(value));
    } else if (name == L"bkcolor" || name == L"bkcolor1") {
        SetBkColor(ParseColourAttr(value));
    } else if (name == L"bordercolor") {
        SetBorderColor(ParseColourAttr(value));
    } else if (name == L"focusbordercolor") {
        SetFocusBorderColor(ParseColourAttr(value));
    } else if (name == L"forecolor") {
        SetForeColor(ParseColourAttr(value));
    } else if (name == L"bordersize") {
        SetBorderSize(ParseLengthAttr(value));
    } else if (name == L"borderround") {
        SetBorderRound(ParseSizeAttr(value));
    } else if (name == L"bkimage") {
        SetBkImage(value);
    } else if (name == L"width") {
        SetFixedWidth(ParseLengthAttr(value));
    } else if (name == L"height") {
        SetFixedHeight(ParseLengthAttr(value));
    } else if (name == L"minwidth") {
        SetMinWidth(ParseLengthAttr(value));
    } else if (name == L"minheight") {
        SetMinHeight(ParseLengthAttr(value));
    } else if (name == L"maxwidth") {
        SetMaxWidth(ParseLengthAttr(value));
    } else if (name == L"maxheight") {
        SetMaxHeight(ParseLengthAttr(value));
    } else if (name == L"name") {
        SetName(value);
    } else if (name == L"text") {
        SetText(value);
    } else if (name == L"tooltip") {
        SetToolTip(value);
    } else if (name == L"userdata") {
        SetUserData(value);
    } else if (name == L"tag") {
        SetTag(static_cast<UINT_PTR>(ParseIntAttr(value)));
    } else if (name == L"enabled") {
        SetEnabled(ParseBoolAttr(value));
    } else if (name == L"mouse") {
        SetMouseEnabled(ParseBoolAttr(value));
    } else if (name == L"keyboard") {
        SetKeyboardEnabled(ParseBoolAttr(value));
    } else if (name == L"visible") {
        SetVisible(ParseBoolAttr(value));
    } else if (name == L"float") {
        SetFloat(ParseBoolAttr(value));
    } else if (name == L"menu") {
        contextMenu_ = ParseBoolAttr(value);
    }
}

// Applies each pair as soon as it is read and stops at the first malformed one, so earlier pairs
// stay in force. There are no escapes: a value runs to the next quote of the same kind, and
// text='a "b"' keeps its inner quotes.
CControlUI* CControlUI::ApplyAttributeList(const CDuiString& list) {
    // name="value" pairs; quotes may be " or '.
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == L' ' || list[i] == L'\t' || list[i] == L'\n' || list[i] == L'\r')) ++i;
        size_t start = i;
        while (i < list.size() && list[i] != L'=' && list[i] != L' ') ++i;
        if (i >= list.size()) break;
        CDuiString name = list.substr(start, i - start);
        while (i < list.size() && list[i] == L' ') ++i;
        if (i >= list.size() || list[i] != L'=') break;
        ++i;
        while (i < list.size() && list[i] == L' ') ++i;
        if (i >= list.size()) break;
        wchar_t quote = list[i];
        if (quote != L'"' && quote != L'\'') break;
        size_t close = list.find(quote, i + 1);
        if (close == CDuiString::npos) break;
        // i is at the opening quote and close at the closing one. In width="20" they are 6 and 9,
        // so the value has 9 - 6 - 1 = 2 characters.
        SetAttribute(name, list.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    return this;
}

SIZE CControlUI::EstimateSize(SIZE) { return cxyFixed_; }

// Paints back to front, each layer over the one before. The rounded clip covers everything but the
// border and must be popped before it, or the frame would be cut by the clip.
void CControlUI::DoPaint(CCanvas& canvas, const RECT& rcPaint) {
    RECT tmp;
    if (!IntersectRectUI(&tmp, rcPaint, rcItem_)) return;
    bool round = borderRound_.cx > 0 || borderRound_.cy > 0;
    if (round) {
        canvas.PushRoundClip({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, borderRound_.cx,
                             borderRound_.cy);
    }
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
    if (round) canvas.Pop();
    PaintBorder(canvas);
}

void CControlUI::PaintBkColor(CCanvas& canvas) {
    if (bkColor_ != 0) canvas.FillRect({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, bkColor_);
}

void CControlUI::PaintBkImage(CCanvas& canvas) {
    // Draws from a copy, so the lock is not held during drawing and another thread may replace the
    // string meanwhile.
    CDuiString image = GetBkImage();
    if (!image.empty()) DrawImage(canvas, image);
}

// Empty hooks: derived controls draw their state image and text here and leave the order to
// DoPaint.
void CControlUI::PaintStatusImage(CCanvas&) {}
void CControlUI::PaintText(CCanvas&) {}

void CControlUI::PaintBorder(CCanvas& canvas) {
    if (borderSize_ <= 0) return;
    // The focus colour replaces the normal one only when it is set; with 0 a focused control keeps
    // its usual border.
    DWORD colour = (focused_ && focusBorderColor_ != 0) ? focusBorderColor_ : borderColor_;
    if (colour == 0) return;
    CanvasRect r{rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom};
    if (borderRound_.cx > 0 || borderRound_.cy > 0)
        canvas.FrameRoundRect(r, borderSize_, borderRound_.cx, borderRound_.cy, colour);
    else
        canvas.FrameRect(r, borderSize_, colour);
}

void CControlUI::DoPostPaint(CCanvas& canvas, const RECT&) {
    // Loaded once, so the test and the fill use the same colour even if another thread changes it
    // in between. The top byte decides: 0x00FF0000 paints nothing, 0x80FF0000 does.
    DWORD fore = foreColor_.load();
    if (fore >> 24) canvas.FillRect({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, fore);
}

}  // namespace dui
