/*
 * Shows a window's shadow as a layered window whose pixels carry their own alpha. MoveAround
 * records the rectangle of the shadowed window, places the shadow just below it and calls Redraw,
 * which paints the frame into an off-screen bitmap and hands the finished picture to Windows in
 * one step. SetOwnerHwnd and SetShown have to come first: placement uses the owner as its z-order
 * reference, and nothing is drawn until the shown flag is set.
 */
#include "ui/shadow_wnd.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/toolkit/render_engine.h"
#include "platform/win32/gdi.h"

const wchar_t kKeloShadowImage[] = L"file='skin\\zq_wnd_bk.png' corner='12,12,12,12'";
const wchar_t kKeloShadowFallback[] = L"file='skin\\zq_wnd_bk.png' corner='12, 12, 12, 12'";
const wchar_t kUninstallerShadowImage[] = L"res='108' restype='PNG' corner='12,12,12,12'";

namespace {
std::atomic<ShadowProgram> g_program{ShadowProgram::Kelo};

// v + d kept within the range of a coordinate (a window not yet placed may report extreme ones).
int Shift(long long v, long long d) {
    // The sum is formed in 64 bits, so it cannot wrap for int operands: INT32_MIN shifted by -8
    // stays INT32_MIN.
    long long r = v + d;
    if (r < INT32_MIN) return INT32_MIN;
    if (r > INT32_MAX) return INT32_MAX;
    return static_cast<int>(r);
}
}  // namespace

// The program is taken from the argument and g_program is not consulted, so a caller wanting the
// process-wide choice passes GetProgram().
CShadowWnd::CShadowWnd(ShadowProgram program) : program_(program) {
    if (program_ == ShadowProgram::Uninstaller) image_ = kUninstallerShadowImage;
}

void CShadowWnd::SetProgram(ShadowProgram program) { g_program.store(program); }
ShadowProgram CShadowWnd::GetProgram() { return g_program.load(); }

const wchar_t* CShadowWnd::GetWindowClassName() const {
    return program_ == ShadowProgram::Kelo ? L"UISHADOW" : L"Shadow window";
}

const wchar_t* CShadowWnd::GetSuperClassName() const { return dui::CWindowWnd::GetSuperClassName(); }

dui::UINT CShadowWnd::GetClassStyle() const { return win::CS_HREDRAW | win::CS_VREDRAW; }

dui::LRESULT CShadowWnd::HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) {
    switch (msg) {
        case win::WM_MOVE:
        case win::WM_SIZE:
            if (!win::IsIconic(hwnd_)) Redraw();
            break;
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK:
        case win::WM_RBUTTONDOWN:
            // A click on the shadow's border belongs to its window.
            if (onClick_) onClick_();
            else win::SetFocus(owner_);
            return 0;
        case win::WM_WINDOWPOSCHANGED:
            // No WM_MOVE / WM_SIZE derived from placements: MoveAround redraws itself.
            return 0;
        default:
            break;
    }
    return dui::CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// The object must have been created with new, and pointers to it are dead once its native window
// is gone.
void CShadowWnd::OnFinalMessage(dui::HWND) { delete this; }

void CShadowWnd::MoveAround(const dui::RECT& rc, const wchar_t* image) {
    // Stored first because Redraw works from it. A window from (100, 100) to (500, 400) gets its
    // shadow at (92, 92), 416 wide and 316 high.
    ownerRect_ = rc;
    if (program_ == ShadowProgram::Kelo && image) image_ = image;
    win::SetWindowPos(hwnd_, owner_, Shift(rc.left, -kShadowBorder), Shift(rc.top, -kShadowBorder),
                      Shift(static_cast<long long>(rc.right) - rc.left, 2 * kShadowBorder),
                      Shift(static_cast<long long>(rc.bottom) - rc.top, 2 * kShadowBorder), win::SWP_NOACTIVATE);
    Redraw();
}

// The caller owns the returned bitmap and releases it with DeleteObject; bits points into it and
// ends with it. The result is null on failure.
win::HBITMAP CShadowWnd::CreateDib32(int width, int height, win::HDC dc, void** bits) {
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = win::BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<win::DWORD>(width) * static_cast<win::DWORD>(height);
    return win::CreateDIBSection(dc, &info, win::DIB_RGB_COLORS, bits, nullptr, 0);
}

void CShadowWnd::Redraw() {
    if (program_ == ShadowProgram::Kelo && image_.empty()) image_ = kKeloShadowFallback;
    if (!shown_) return;
    dui::RECT rc;
    if (ownerRect_.left == ownerRect_.right) {
        win::GetClientRect(hwnd_, &rc);
        ownerRect_ = rc;
    } else {
        rc = dui::RECT{0, 0, Shift(static_cast<long long>(ownerRect_.right) - ownerRect_.left, 2 * kShadowBorder),
                       Shift(static_cast<long long>(ownerRect_.bottom) - ownerRect_.top, 2 * kShadowBorder)};
    }
    if (!hwnd_) return;
    win::HDC windowDc = win::GetWindowDC(hwnd_);
    if (!windowDc) return;
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    win::HDC memDc = win::CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    // A window not placed yet has no sensible size to draw.
    bool drawable = width > 0 && height > 0 && width <= 16384 && height <= 16384;
    win::HBITMAP bitmap = drawable ? CreateDib32(width, height, windowDc, &bits) : nullptr;
    if (memDc && bitmap && bits) {
        win::HGDIOBJ old = win::SelectObject(memDc, bitmap);
        // Zero bytes are fully transparent pixels, so whatever the frame does not cover lets the
        // screen behind show through.
        std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        if (!image_.empty()) dui::CRenderEngine::DrawImageString(memDc, &paintManager_, rc, rc, image_);
        win::POINT dst{Shift(ownerRect_.left, -kShadowBorder), Shift(ownerRect_.top, -kShadowBorder)};
        win::SIZE size{width, height};
        win::POINT src{0, 0};
        // This alpha scales the per-pixel alpha of the whole picture. Just the low eight bits
        // count: 255 leaves the picture unchanged, while 256 would make it invisible.
        win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, static_cast<win::BYTE>(alpha_ & 0xFF), win::AC_SRC_ALPHA};
        win::UpdateLayeredWindow(hwnd_, windowDc, &dst, &size, memDc, &src, 0, &blend, win::ULW_ALPHA);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        win::SelectObject(memDc, old);
    }
    // The releases stand outside the drawing block, so they also run when one of the objects could
    // not be created.
    if (bitmap) win::DeleteObject(bitmap);
    if (memDc) win::DeleteDC(memDc);
    win::ReleaseDC(hwnd_, windowDc);
}
