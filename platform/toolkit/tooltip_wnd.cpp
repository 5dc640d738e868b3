/*
 * Shows a text in a popup sized to fit it. Show keeps the text and font for WM_PAINT, creates the
 * window if there is none and otherwise reuses it; Hide only hides it, so that the next Show finds
 * it again.
 */
#include "platform/toolkit/tooltip_wnd.h"

#include "platform/win32/gdi.h"

namespace dui {

namespace {
constexpr int kPadding = 4;
}

void CToolTipWnd::Show(HWND owner, const CDuiString& text, POINT screenPt, const FontSpec& font) {
    text_ = text;
    font_ = font;
    int w = 0, h = 0;
    CCanvas::MeasureText(text, font, 0, 0, &w, &h);
    w += 2 * kPadding;
    h += 2 * kPadding;
    if (!hwnd_ || !win::IsWindow(hwnd_)) {
        Create(owner, L"", win::WS_POPUP, win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE, screenPt.x,
               screenPt.y, w, h);
    }
    // A reused window still has the place and size of the previous text, so both are set each
    // time. SWP_NOACTIVATE leaves the active window as it is.
    win::SetWindowPos(hwnd_, win::HWND_TOPMOST, screenPt.x, screenPt.y, w, h,
                      win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
    // New text in a window of unchanged size would not by itself cause a repaint.
    win::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CToolTipWnd::Hide() {
    if (hwnd_ && win::IsWindow(hwnd_)) win::ShowWindow(hwnd_, win::SW_HIDE);
}

bool CToolTipWnd::IsShown() const { return hwnd_ && win::IsWindowVisible(hwnd_); }

LRESULT CToolTipWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_PAINT) {
        win::PAINTSTRUCT ps{};
        win::HDC dc = win::BeginPaint(hwnd_, &ps);
        RECT rc{};
        win::GetClientRect(hwnd_, &rc);
        if (cairo_t* cr = dc ? win::CreateCairoForDC(dc) : nullptr) {
            CCanvas canvas(cr, rc.right, rc.bottom);
            canvas.FillRect({0, 0, rc.right, rc.bottom}, 0xFFFFFFE1);
            canvas.FrameRect({0, 0, rc.right, rc.bottom}, 1, 0xFF767676);
            canvas.DrawText({kPadding, kPadding, rc.right - kPadding, rc.bottom - kPadding}, text_, 0xFF000000, font_, 0);
        }
        // Ends the paint even when no cairo context could be made.
        win::EndPaint(hwnd_, &ps);
        return 0;
    }
    if (msg == win::WM_MOUSEACTIVATE) return win::MA_NOACTIVATE;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace dui
