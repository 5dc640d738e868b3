#pragma once
// CScrollBarUI: the vertical (or horizontal) scroll bar of containers, lists and
// rich edits: a track, an optional button at each end and a thumb that can be
// dragged; images come from attributes (a layout's Default "VScrollBar").
#include "platform/toolkit/control.h"

namespace dui {

class CContainerUI;

class CScrollBarUI : public CControlUI {
public:
    CScrollBarUI();
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    CContainerUI* GetOwner() const { return owner_; }
    void SetOwner(CContainerUI* owner) { owner_ = owner; }
    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal);
    int GetScrollRange() const { return range_; }
    void SetScrollRange(int range);
    int GetScrollPos() const { return pos_; }
    void SetScrollPos(int pos);
    int GetLineSize() const { return lineSize_; }
    void SetLineSize(int size) { lineSize_ = size; }
    // Width of a vertical bar (height of a horizontal one).
    int GetThickness() const;

    void SetPosInternal(RECT rc, bool needInvalidate) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void DoPaint(CCanvas& canvas, const RECT& rcPaint) override;

private:
    void Scrolled();
    void LayoutParts();

    CContainerUI* owner_ = nullptr;
    bool horizontal_ = false;
    int range_ = 100;
    int pos_ = 0;
    int lineSize_ = 8;
    bool showButton1_ = true, showButton2_ = true;
    RECT rcButton1_{0, 0, 0, 0}, rcButton2_{0, 0, 0, 0}, rcThumb_{0, 0, 0, 0};
    UINT thumbState_ = 0;
    POINT lastMouse_{0, 0};
    int lastPos_ = 0;
    CDuiString bkImage_[2], button1Image_[3], button2Image_[3], thumbImage_[3], railImage_;
};

}  // namespace dui
