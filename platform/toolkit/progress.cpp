/*
 * Keeps a value within a range and paints the matching share of the bar with an image. The setters
 * store a field and request a repaint, and PaintStatusImage turns the current state into a
 * rectangle. value_ is atomic and foreImage_ is accessed under CUiLock, while the range and
 * direction are plain fields.
 */
#include "platform/toolkit/progress.h"

#include <algorithm>

#include "platform/toolkit/render_engine.h"

namespace dui {

const wchar_t* CProgressUI::GetClass() const { return L"ProgressUI"; }

void* CProgressUI::GetInterface(const CDuiString& name) {
    if (name == L"Progress") return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    horizontal_ = horizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int value) {
    min_ = value;
    Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
    max_ = value;
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    // Clamps to the range in force now, so min and max must be set before a value that needs them.
    value = std::max(min_, std::min(value, max_));
    if (value_.exchange(value) == value) return;
    Invalidate();
}

CDuiString CProgressUI::GetForeImage() const {
    CUiLock lock;
    return foreImage_;
}

void CProgressUI::SetForeImage(const CDuiString& image) {
    {
        CUiLock lock;
        foreImage_ = image;
    }
    Invalidate();
}

void CProgressUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"foreimage") SetForeImage(value);
    else if (name == L"hor") SetHorizontal(ParseBoolAttr(value));
    else if (name == L"min") SetMinValue(ParseIntAttr(value));
    else if (name == L"max") SetMaxValue(ParseIntAttr(value));
    else if (name == L"value") SetValue(ParseIntAttr(value));
    else CLabelUI::SetAttribute(name, value);
}

void CProgressUI::PaintStatusImage(CCanvas& canvas) {
    if (max_ <= min_) return;
    int v = value_.load();
    RECT fill = rcItem_;
    // Multiplies before dividing, as integer division first would lose the fraction: value 25 of
    // 0..100 in a bar 200 wide fills 25 * 200 / 100 = 50 pixels.
    if (horizontal_) fill.right = rcItem_.left + (v - min_) * (rcItem_.right - rcItem_.left) / (max_ - min_);
    else fill.top = rcItem_.bottom - (v - min_) * (rcItem_.bottom - rcItem_.top) / (max_ - min_);
    if (IsRectEmptyUI(fill)) return;
    CDuiString image = GetForeImage();
    if (!image.empty()) CRenderEngine::DrawImageString(canvas, manager_, fill, fill, image);
}

}  // namespace dui
