#pragma once
// CRichEditUI: a multi-line text field (optionally read-only) with a vertical
// scroll bar, edited in place while it has the focus. It raises "editsetfocus"
// / "editkillfocus", "textchanged", "return" (when Enter does not insert a line)
// and "scrollchanged" with the content height in pixels whenever that changes.
#include "platform/toolkit/container.h"
#include "platform/toolkit/text_buffer.h"

namespace dui {

class CRichEditUI : public CContainerUI {
public:
    CRichEditUI();
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    CDuiString GetText() const override;
    void SetText(const CDuiString& text) override;
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool IsWantReturn() const { return wantReturn_; }
    void SetWantReturn(bool want) { wantReturn_ = want; }
    void SetTextColor(DWORD colour);
    DWORD GetTextColor() const { return textColour_; }
    void SetDisabledTextColor(DWORD colour) { disabledTextColour_ = colour; Invalidate(); }
    void SetFont(int index);
    int GetFont() const { return font_; }
    void SetLimitText(int max) { buffer_.SetMaxChar(max < 0 ? 0 : static_cast<size_t>(max)); }
    void SetSel(long start, long end);
    void SetSelAll();
    void GetSel(long& start, long& end) const;
    void ReplaceSel(const CDuiString& text);
    // Height of the laid-out text, padding included.
    int GetContentHeight() const { return contentHeight_; }

    void SetPosInternal(RECT rc, bool needInvalidate) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintText(CCanvas& canvas) override;
    void DoPaint(CCanvas& canvas, const RECT& rcPaint) override;

private:
    void Changed(bool notify);
    void Relayout();
    int TextWidth() const;
    void EnsureCaretVisible();
    void PaintSelection(CCanvas& canvas, const std::wstring& text, const FontSpec& font, int left, int top);

    CTextBuffer buffer_;
    bool readOnly_ = false;
    bool wantReturn_ = true;
    DWORD textColour_ = 0xFF000000;
    DWORD disabledTextColour_ = 0;
    int font_ = -1;
    RECT textPadding_{2, 2, 2, 2};
    // The content height is the container's own (contentHeight_), kept by its
    // scroll bar; only the height last announced is the edit's.
    int reportedHeight_ = -1;
};

}  // namespace dui
