#pragma once
// CLabelUI: a text with alignment, font, colours, single line or wrapped, end
// ellipsis, "{…}" markup when showhtml is on, and a background icon.
// CTextUI: the multi-line variant.
#include "platform/toolkit/control.h"

namespace dui {

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    ~CLabelUI() override;
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    void SetTextStyle(UINT style);
    UINT GetTextStyle() const { return textStyle_; }
    void SetTextColor(DWORD colour);
    DWORD GetTextColor() const { return textColour_; }
    void SetDisabledTextColor(DWORD colour);
    DWORD GetDisabledTextColor() const { return disabledTextColour_; }
    void SetFont(int index);
    int GetFont() const { return font_; }
    RECT GetTextPadding() const { return textPadding_; }
    void SetTextPadding(RECT rc);
    bool IsShowHtml() const { return showHtml_; }
    void SetShowHtml(bool show = true);
    bool GetEnabledEffect() const { return false; }

    // The background icon (drawn centred, scaled down to fit). The caller keeps owning it:
    // the label draws its pixels, hands the same handle back and never destroys it.
    void SetBkIcon(HICON icon);
    HICON GetBkIcon() const;

    SIZE EstimateSize(SIZE available) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintBkImage(CCanvas& canvas) override;
    void PaintText(CCanvas& canvas) override;

protected:
    // Draws the text in the given colour (buttons pass their state colour).
    void PaintTextIn(CCanvas& canvas, DWORD colour);

    UINT textStyle_;
    DWORD textColour_ = 0;
    DWORD disabledTextColour_ = 0;
    int font_ = -1;
    RECT textPadding_{0, 0, 0, 0};
    bool showHtml_ = false;
    bool autoCalcWidth_ = false;
    HICON bkIcon_ = nullptr;
    cairo_surface_t* bkIconSurface_ = nullptr;
};

class CTextUI : public CLabelUI {
public:
    CTextUI();
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
};

}  // namespace dui
