#pragma once
// CToolTipWnd: the small popup that shows the tooltip of the control under the
// mouse after it has rested there for a moment.
#include "platform/toolkit/canvas.h"
#include "platform/toolkit/window_wnd.h"

namespace dui {

class CToolTipWnd : public CWindowWnd {
public:
    const wchar_t* GetWindowClassName() const override { return L"DuiToolTip"; }
    // Shows text with its top-left at the screen point (owner: the window it belongs to).
    void Show(HWND owner, const CDuiString& text, POINT screenPt, const FontSpec& font);
    void Hide();
    const CDuiString& GetText() const { return text_; }
    bool IsShown() const;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    CDuiString text_;
    FontSpec font_;
};

}  // namespace dui
