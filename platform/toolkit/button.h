#pragma once
// CButtonUI: a label that reacts to the mouse: state images and colours
// (normal, hot, pushed, focused, disabled) and "click" on release over it.
#include "platform/toolkit/label.h"

namespace dui {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    // Raises "click".
    bool Activate() override;
    void SetEnabled(bool enable = true) override;

    CDuiString GetNormalImage() const { return normalImage_; }
    void SetNormalImage(const CDuiString& image);
    CDuiString GetHotImage() const { return hotImage_; }
    void SetHotImage(const CDuiString& image);
    CDuiString GetPushedImage() const { return pushedImage_; }
    void SetPushedImage(const CDuiString& image);
    CDuiString GetFocusedImage() const { return focusedImage_; }
    void SetFocusedImage(const CDuiString& image);
    CDuiString GetDisabledImage() const { return disabledImage_; }
    void SetDisabledImage(const CDuiString& image);
    void SetHotTextColor(DWORD c) { hotTextColour_ = c; }
    DWORD GetHotTextColor() const { return hotTextColour_; }
    void SetPushedTextColor(DWORD c) { pushedTextColour_ = c; }
    DWORD GetPushedTextColor() const { return pushedTextColour_; }
    void SetFocusedTextColor(DWORD c) { focusedTextColour_ = c; }
    DWORD GetFocusedTextColor() const { return focusedTextColour_; }
    void SetHotBkColor(DWORD c) { hotBkColour_ = c; }
    DWORD GetHotBkColor() const { return hotBkColour_; }
    UINT GetButtonState() const { return state_; }

    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintBkColor(CCanvas& canvas) override;
    void PaintText(CCanvas& canvas) override;
    void PaintStatusImage(CCanvas& canvas) override;

protected:
    DWORD StateTextColour() const;

    UINT state_ = 0;
    CDuiString normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_;
    DWORD hotTextColour_ = 0, pushedTextColour_ = 0, focusedTextColour_ = 0, hotBkColour_ = 0;
};

}  // namespace dui
