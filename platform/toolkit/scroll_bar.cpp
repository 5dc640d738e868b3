/*
 * Maps a scroll position between 0 and range_ to a thumb between two optional buttons, and mouse
 * input back to a position. Input goes through SetScrollPos, which clamps and lays out again, and
 * then Scrolled, which passes the result to the owner. SetScrollPos itself never calls the owner,
 * so the owner can use it to bring the bar in line without starting a cycle. LayoutParts derives
 * the rectangles that hit testing, dragging and painting rely on.
 */
#include "platform/toolkit/scroll_bar.h"

#include <algorithm>

#include "platform/toolkit/container.h"
#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/render_engine.h"

namespace dui {

CScrollBarUI::CScrollBarUI() {
    cxyFixed_ = SIZE{16, 16};
    float_ = false;
}

const wchar_t* CScrollBarUI::GetClass() const { return L"ScrollBarUI"; }

void* CScrollBarUI::GetInterface(const CDuiString& name) {
    if (name == L"ScrollBar") return this;
    return CControlUI::GetInterface(name);
}

void CScrollBarUI::SetHorizontal(bool horizontal) {
    horizontal_ = horizontal;
    Invalidate();
}

void CScrollBarUI::SetScrollRange(int range) {
    range_ = std::max(0, range);
    // A shrinking range takes the position with it: 80 becomes 50 when the range drops to 50. The
    // owner is not told.
    pos_ = std::min(pos_, range_);
    LayoutParts();
    Invalidate();
}

void CScrollBarUI::SetScrollPos(int pos) {
    pos = std::max(0, std::min(pos, range_));
    if (pos == pos_) return;
    pos_ = pos;
    LayoutParts();
    Invalidate();
}

// The size across the scrolling direction: the height of a horizontal bar, the width of a vertical
// one.
int CScrollBarUI::GetThickness() const { return horizontal_ ? cxyFixed_.cy : cxyFixed_.cx; }

void CScrollBarUI::SetPosInternal(RECT rc, bool needInvalidate) {
    CControlUI::SetPosInternal(rc, needInvalidate);
    // The parts are kept in absolute coordinates, so each move or resize has to compute them
    // again.
    LayoutParts();
}

// Places buttons, thumb and track from rcItem_, range_ and pos_. Buttons are squares as long as
// the bar is thick, and a hidden one shrinks to an empty rectangle that leaves its room to the
// track.
void CScrollBarUI::LayoutParts() {
    RECT rc = rcItem_;
    if (!horizontal_) {
        int w = rc.right - rc.left;
        int b1 = showButton1_ ? w : 0, b2 = showButton2_ ? w : 0;
        rcButton1_ = RECT{rc.left, rc.top, rc.right, rc.top + b1};
        rcButton2_ = RECT{rc.left, rc.bottom - b2, rc.right, rc.bottom};
        int track = (rc.bottom - rc.top) - b1 - b2;
        int viewport = std::max(1, owner_ ? owner_->GetViewportHeight() : track);
        // The thumb takes the share of the track that the view has of the content, but is at least
        // as long as the bar is thick. A track of 200, a viewport of 200 and a range of 200 give
        // 200 * 200 / 400 = 100. Without a range it fills the track.
        int thumb = range_ > 0 ? std::max(w, track * viewport / (viewport + range_)) : track;
        // On a very short bar the minimum length could exceed the track, so the track has the last
        // word.
        thumb = std::min(thumb, std::max(0, track));
        // The thumb travels over the track less its own length: with 100 left, position 50 of 200
        // puts it 25 below the button.
        int top = rc.top + b1 + (range_ > 0 ? (track - thumb) * pos_ / range_ : 0);
        rcThumb_ = RECT{rc.left, top, rc.right, top + thumb};
    } else {
        int h = rc.bottom - rc.top;
        int b1 = showButton1_ ? h : 0, b2 = showButton2_ ? h : 0;
        rcButton1_ = RECT{rc.left, rc.top, rc.left + b1, rc.bottom};
        rcButton2_ = RECT{rc.right - b2, rc.top, rc.right, rc.bottom};
        int track = (rc.right - rc.left) - b1 - b2;
        int thumb = range_ > 0 ? std::max(h, track * track / (track + range_)) : track;
        thumb = std::min(thumb, std::max(0, track));
        int left = rc.left + b1 + (range_ > 0 ? (track - thumb) * pos_ / range_ : 0);
        rcThumb_ = RECT{left, rc.top, left + thumb, rc.bottom};
    }
}

void CScrollBarUI::Scrolled() {
    if (!owner_) return;
    // Starts from the owner's current position so that the other axis keeps its value.
    SIZE sz = owner_->GetScrollPos();
    if (horizontal_) sz.cx = pos_;
    else sz.cy = pos_;
    owner_->SetScrollPos(sz);
}

void CScrollBarUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (PtInRectUI(rcButton1_, event.ptMouse)) {
                SetScrollPos(pos_ - lineSize_);
                Scrolled();
            } else if (PtInRectUI(rcButton2_, event.ptMouse)) {
                SetScrollPos(pos_ + lineSize_);
                Scrolled();
            } else if (PtInRectUI(rcThumb_, event.ptMouse)) {
                // A drag begins: the press point and the position at that moment stay fixed as the
                // reference for all moves until the button goes up.
                thumbState_ |= UISTATE_CAPTURED | UISTATE_PUSHED;
                lastMouse_ = event.ptMouse;
                lastPos_ = pos_;
            } else {
                // A click on the bare track pages by the owner's viewport height towards the
                // pointer; without an owner the page is 0 and nothing moves.
                int page = owner_ ? owner_->GetViewportHeight() : 0;
                bool before = horizontal_ ? event.ptMouse.x < rcThumb_.left : event.ptMouse.y < rcThumb_.top;
                SetScrollPos(pos_ + (before ? -page : page));
                Scrolled();
            }
            return;
        case UIEVENT_BUTTONUP:
            thumbState_ &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
            Invalidate();
            return;
        case UIEVENT_MOUSEMOVE:
            if (thumbState_ & UISTATE_CAPTURED) {
                // The room the thumb can travel, which makes this the inverse of LayoutParts: with
                // 100 pixels free and a range of 200, a drag of 25 scrolls by 50.
                int track = horizontal_ ? (rcButton2_.left - rcButton1_.right) - (rcThumb_.right - rcThumb_.left)
                                        : (rcButton2_.top - rcButton1_.bottom) - (rcThumb_.bottom - rcThumb_.top);
                int delta = horizontal_ ? event.ptMouse.x - lastMouse_.x : event.ptMouse.y - lastMouse_.y;
                // A thumb that fills the track has nowhere to go, and the division below would be
                // by zero.
                if (track > 0) {
                    // Counts from the start of the drag, not from the last move, so rounding
                    // errors do not add up.
                    SetScrollPos(lastPos_ + delta * range_ / track);
                    Scrolled();
                }
            }
            return;
        case UIEVENT_MOUSEENTER:
            thumbState_ |= UISTATE_HOT;
            Invalidate();
            return;
        case UIEVENT_MOUSELEAVE:
            thumbState_ &= ~UISTATE_HOT;
            Invalidate();
            return;
        case UIEVENT_SCROLLWHEEL:
            // The wheel belongs to the scrolled content, so the owner decides how far to move.
            if (owner_) owner_->DoEvent(event);
            return;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

void CScrollBarUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"showbutton1") showButton1_ = ParseBoolAttr(value);
    else if (name == L"showbutton2") showButton2_ = ParseBoolAttr(value);
    else if (name == L"linesize") lineSize_ = ParseLengthAttr(value);
    else if (name == L"range") SetScrollRange(ParseIntAttr(value));
    else if (name == L"value") SetScrollPos(ParseIntAttr(value));
    else if (name == L"hor") SetHorizontal(ParseBoolAttr(value));
    else if (name == L"bknormalimage") bkImage_[0] = value;
    else if (name == L"bkhotimage") bkImage_[1] = value;
    else if (name == L"button1normalimage") button1Image_[0] = value;
    else if (name == L"button1hotimage") button1Image_[1] = value;
    else if (name == L"button1pushedimage") button1Image_[2] = value;
    else if (name == L"button2normalimage") button2Image_[0] = value;
    else if (name == L"button2hotimage") button2Image_[1] = value;
    else if (name == L"button2pushedimage") button2Image_[2] = value;
    else if (name == L"thumbnormalimage") thumbImage_[0] = value;
    else if (name == L"thumbhotimage") thumbImage_[1] = value;
    else if (name == L"thumbpushedimage") thumbImage_[2] = value;
    else if (name == L"railnormalimage") railImage_ = value;
    else CControlUI::SetAttribute(name, value);
    // Button visibility alters the track, so the parts are placed anew after each attribute.
    LayoutParts();
}

// Paints from back to front: background, buttons, thumb, then the rail image over the thumb's
// rectangle.
void CScrollBarUI::DoPaint(CCanvas& canvas, const RECT& rcPaint) {
    RECT tmp;
    if (!IntersectRectUI(&tmp, rcPaint, rcItem_)) return;
    PaintBkColor(canvas);
    const CDuiString& bk = (thumbState_ & UISTATE_HOT) && !bkImage_[1].empty() ? bkImage_[1] : bkImage_[0];
    if (!bk.empty()) CRenderEngine::DrawImageString(canvas, manager_, rcItem_, rcPaint, bk);
    // Expects three images in the order normal, hot, pushed. A missing pushed image falls back to
    // the hot one if the bar is hot, then to the normal one.
    auto part = [&](const RECT& rc, const CDuiString* images) {
        if (IsRectEmptyUI(rc)) return;
        const CDuiString* img = &images[0];
        if ((thumbState_ & UISTATE_PUSHED) && !images[2].empty()) img = &images[2];
        else if ((thumbState_ & UISTATE_HOT) && !images[1].empty()) img = &images[1];
        if (!img->empty()) CRenderEngine::DrawImageString(canvas, manager_, rc, rcPaint, *img);
    };
    if (showButton1_) part(rcButton1_, button1Image_);
    if (showButton2_) part(rcButton2_, button2Image_);
    if (range_ > 0) {
        // With neither a normal nor a hot image, a half-transparent grey block stands in, inset 3
        // pixels left and right.
        if (thumbImage_[0].empty() && thumbImage_[1].empty()) {
            canvas.FillRect({rcThumb_.left + 3, rcThumb_.top, rcThumb_.right - 3, rcThumb_.bottom}, 0x80A0A0A0);
        } else {
            part(rcThumb_, thumbImage_);
        }
        if (!railImage_.empty()) CRenderEngine::DrawImageString(canvas, manager_, rcThumb_, rcPaint, railImage_);
    }
}

}  // namespace dui
