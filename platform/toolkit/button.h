/*
 * Declares a clickable label whose look depends on its state. Events and setters change the state
 * flags, images and colours held here, and the paint overrides read them at the next repaint.
 */
#pragma once
// CButtonUI: a label that reacts to the mouse: state images and colours
// (normal, hot, pushed, focused, disabled) and "click" on release over it.
#include "platform/toolkit/label.h"
#include "platform/toolkit/state_images.h"

namespace dui {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    // Raises "click".
    bool Activate() override;
    // Disabling also clears hot, pushed and captured.
    void SetEnabled(bool enable = true) override;

    CDuiString GetNormalImage() const { return images_.normal; }
    // The image setters repaint at once, since the picture for the current state may be the one
    // replaced.
    void SetNormalImage(const CDuiString& image) { images_.normal = image; Invalidate(); }
    CDuiString GetHotImage() const { return images_.hot; }
    void SetHotImage(const CDuiString& image) { images_.hot = image; Invalidate(); }
    CDuiString GetPushedImage() const { return images_.pushed; }
    void SetPushedImage(const CDuiString& image) { images_.pushed = image; Invalidate(); }
    CDuiString GetFocusedImage() const { return images_.focused; }
    void SetFocusedImage(const CDuiString& image) { images_.focused = image; Invalidate(); }
    CDuiString GetDisabledImage() const { return images_.disabled; }
    void SetDisabledImage(const CDuiString& image) { images_.disabled = image; Invalidate(); }
    // The colour setters only store the value; it shows at the next repaint. 0 means unset, so the
    // next suitable colour is used.
    void SetHotTextColor(DWORD c) { hotTextColour_ = c; }
    DWORD GetHotTextColor() const { return hotTextColour_; }
    void SetPushedTextColor(DWORD c) { pushedTextColour_ = c; }
    DWORD GetPushedTextColor() const { return pushedTextColour_; }
    void SetFocusedTextColor(DWORD c) { focusedTextColour_ = c; }
    DWORD GetFocusedTextColor() const { return focusedTextColour_; }
    void SetHotBkColor(DWORD c) { hotBkColour_ = c; }
    DWORD GetHotBkColor() const { return hotBkColour_; }
    // A mix of UISTATE_ bits, to be tested with a mask. Focus is not tracked in it by this class.
    UINT GetButtonState() const { return state_; }

    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintBkColor(CCanvas& canvas) override;
    void PaintText(CCanvas& canvas) override;
    void PaintStatusImage(CCanvas& canvas) override;
    void PaintBorder(CCanvas& canvas) override;

protected:
    // The text colour for the present state; see the order of the checks in its body.
    DWORD StateTextColour() const;

    // Hot, pushed and captured bits, changed by DoEvent and zeroed by SetEnabled(false).
    UINT state_ = 0;
    // One image string per state. A non-empty focused image also turns off the focus frame drawn
    // by PaintBorder.
    CStateImages images_;
    DWORD hotTextColour_ = 0, pushedTextColour_ = 0, focusedTextColour_ = 0, hotBkColour_ = 0;
};

}  // namespace dui
