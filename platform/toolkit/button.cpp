/*
 * Turns mouse, keyboard and focus events into button state, and paints from that state. DoEvent
 * changes the flags in state_ and focused_ and asks for a repaint; the Paint methods then choose
 * background, text colour, image and focus frame from them. A press sets the captured flag, and
 * only a release that finds it set and lies inside the button reaches Activate, which sends
 * "click". Space and Return call Activate directly.
 */
#include "platform/toolkit/button.h"

#include "platform/toolkit/paint_manager.h"
#include "platform/win32/input.h"

namespace dui {

namespace {
constexpr DWORD kFocusEdge = 0xFF262626;
constexpr DWORD kFocusLine = 0xFFFFFFFF;
}  // namespace

// Set in the body because textStyle_ belongs to a base class.
CButtonUI::CButtonUI() { textStyle_ = kTextSingleLine | kTextVCenter | kTextCenter; }

const wchar_t* CButtonUI::GetClass() const { return L"ButtonUI"; }

void* CButtonUI::GetInterface(const CDuiString& name) {
    // The pointer leaves as void*, so the caller must cast it back to CButtonUI* and not to a base
    // class.
    if (name == L"Button") return this;
    return CLabelUI::GetInterface(name);
}

UINT CButtonUI::GetControlFlags() const {
    // Built from zero: the base class's flags are not merged in.
    UINT flags = 0;
    if (IsKeyboardEnabled()) flags |= static_cast<UINT>(UIFLAG_TABSTOP);
    if (IsEnabled()) flags |= static_cast<UINT>(UIFLAG_SETCURSOR);
    return flags;
}

bool CButtonUI::Activate() {
    // The base class may refuse, and then no click is sent. Without a manager the result is still
    // true, though nobody is notified.
    if (!CControlUI::Activate()) return false;
    if (manager_) manager_->SendNotify(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    // Dropping the captured flag cancels a press in progress, so its later release does not click.
    // The hot flag goes too and comes back only with the next mouse enter.
    if (!enable) state_ = 0;
}


void CButtonUI::DoEvent(TEventUI& event) {
    // With the mouse switched off, mouse events go to the parent as if the button were not there.
    // Both bounds are exclusive markers, not events. In the switch below, a case that returns
    // keeps the event, while one that breaks also hands it to the label.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (parent_) parent_->DoEvent(event);
        else CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            focused_ = event.Type == UIEVENT_SETFOCUS;
            Invalidate();
            return;
        case UIEVENT_KEYDOWN:
            if (IsKeyboardEnabled() && (event.chKey == win::VK_SPACE || event.chKey == win::VK_RETURN)) {
                Activate();
                return;
            }
            break;
        case UIEVENT_BUTTONDOWN:
        // The second press of a fast pair arrives as a double click; treating it as a press lets
        // both releases click.
        case UIEVENT_DBLCLICK:
            if (PtInRectUI(rcItem_, event.ptMouse) && IsEnabled()) {
                state_ |= UISTATE_PUSHED | UISTATE_CAPTURED;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSEMOVE:
            // Capture lasts until release while pushed follows the pointer. Press inside gives
            // pushed and captured, dragging out leaves captured, and dragging back pushes again.
            if (state_ & UISTATE_CAPTURED) {
                if (PtInRectUI(rcItem_, event.ptMouse)) state_ |= UISTATE_PUSHED;
                else state_ &= ~UISTATE_PUSHED;
                Invalidate();
            }
            return;
        case UIEVENT_BUTTONUP:
            if (state_ & UISTATE_CAPTURED) {
                bool inside = PtInRectUI(rcItem_, event.ptMouse);
                // State is cleared before Activate, so whatever the click sets off finds the
                // button already released.
                state_ &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
                Invalidate();
                if (inside) Activate();
            }
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) {
                state_ |= UISTATE_HOT;
                Invalidate();
            }
            break;
        case UIEVENT_MOUSELEAVE:
            // Not tied to IsEnabled, unlike mouse enter, so a hot look cannot outlast the pointer.
            state_ &= ~UISTATE_HOT;
            Invalidate();
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (images_.SetAttribute(name, value)) Invalidate();
    else if (name == L"hottextcolor") SetHotTextColor(ParseColourAttr(value));
    else if (name == L"pushedtextcolor") SetPushedTextColor(ParseColourAttr(value));
    else if (name == L"focusedtextcolor") SetFocusedTextColor(ParseColourAttr(value));
    else if (name == L"hotbkcolor") SetHotBkColor(ParseColourAttr(value));
    else CLabelUI::SetAttribute(name, value);
}

void CButtonUI::PaintBkColor(CCanvas& canvas) {
    // A hot colour of 0 means none is set, and the label's own background is painted.
    if ((state_ & UISTATE_HOT) && hotBkColour_ != 0) {
        canvas.FillRect({rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom}, hotBkColour_);
        return;
    }
    CLabelUI::PaintBkColor(canvas);
}

// Checks disabled, pushed, hot, then focused. A colour of 0 is unset and falls through: a button
// both pushed and hot, with no pushed colour but a hot one, gets the hot one. Disabled never falls
// through to the others; it ends at the manager's default, or 0 without a manager.
DWORD CButtonUI::StateTextColour() const {
    if (!IsEnabled())
        return disabledTextColour_ ? disabledTextColour_ : (manager_ ? manager_->GetDefaultDisabledColor() : 0);
    if ((state_ & UISTATE_PUSHED) && pushedTextColour_) return pushedTextColour_;
    if ((state_ & UISTATE_HOT) && hotTextColour_) return hotTextColour_;
    if (focused_ && focusedTextColour_) return focusedTextColour_;
    return textColour_;
}

void CButtonUI::PaintText(CCanvas& canvas) { PaintTextIn(canvas, StateTextColour()); }

void CButtonUI::PaintStatusImage(CCanvas& canvas) {
    const CDuiString& image = images_.Pick(state_, IsEnabled(), focused_);
    if (!image.empty()) DrawImage(canvas, image);
}

void CButtonUI::PaintBorder(CCanvas& canvas) {
    CLabelUI::PaintBorder(canvas);
    // The keyboard's place, on a button whose skin has no look of its own for it: a
    // dark edge that shows on a light background and a light line inside it that
    // shows on a coloured plate.
    if (!focused_ || manager_ == nullptr || !manager_->FocusCuesShown() || !images_.focused.empty() ||
        focusBorderColor_ != 0)
        return;
    const RECT& r = rcItem_;
    // The two one-pixel rings take 4 pixels of each dimension, so a side of 6 leaves 2 for the
    // content.
    if (r.right - r.left < 6 || r.bottom - r.top < 6) return;
    canvas.FrameRect({r.left, r.top, r.right, r.bottom}, 1, kFocusEdge);
    canvas.FrameRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 1, kFocusLine);
}

}  // namespace dui
