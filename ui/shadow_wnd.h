#pragma once
// CShadowWnd: the drop shadow of a window: a layered tool window 8 pixels
// larger on every side, directly below its window in the z-order, showing a
// nine-slice PNG frame with per-pixel alpha. The three programs differ in a
// few details, chosen once per process with CShadowWnd::SetProgram.
#include <functional>
#include <string>

#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/window_wnd.h"

enum class ShadowProgram {
    Kelo,         // class "UISHADOW", settable opacity, a default frame picture
    Installer,    // class "Shadow window", picture set by each window
    Uninstaller,  // class "Shadow window", the frame resource 108 by default
};

// How far the shadow reaches beyond its window on every side.
constexpr int kShadowBorder = 8;

class CShadowWnd : public dui::CWindowWnd {
public:
    explicit CShadowWnd(ShadowProgram program);

    // The program whose shadows this process makes (Kelo unless set).
    static void SetProgram(ShadowProgram program);
    static ShadowProgram GetProgram();

    const wchar_t* GetWindowClassName() const override;
    const wchar_t* GetSuperClassName() const override;
    dui::UINT GetClassStyle() const override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    // The shadow object ends with its native window.
    void OnFinalMessage(dui::HWND hwnd) override;

    // Places the shadow around rc (screen coordinates of its window) and redraws it.
    // In kelo a non-null image replaces the frame picture first.
    void MoveAround(const dui::RECT& rc, const wchar_t* image = nullptr);
    void MoveAround(const wchar_t* image, const dui::RECT& rc) { MoveAround(rc, image); }
    // Draws the frame into the layered window (nothing before the shown flag is set).
    void Redraw();
    // A 32-bit bottom-up DIB section of the size.
    static win::HBITMAP CreateDib32(int width, int height, win::HDC dc, void** bits);
    void SetImage(const std::wstring& image) { image_ = image; }
    // What a click on the shadow does instead of focusing its window (a shadow that is
    // itself the picture the user clicks).
    void SetClickHandler(std::function<void()> onClick) { onClick_ = std::move(onClick); }

    dui::HWND GetOwnerHwnd() const { return owner_; }
    void SetOwnerHwnd(dui::HWND owner) { owner_ = owner; }
    const dui::RECT& GetOwnerRect() const { return ownerRect_; }
    void SetOwnerRect(const dui::RECT& rc) { ownerRect_ = rc; }
    bool IsShown() const { return shown_; }
    void SetShown() { shown_ = true; }
    const std::wstring& GetImage() const { return image_; }
    int GetAlpha() const { return alpha_; }
    void SetAlpha(int alpha) { alpha_ = alpha; }
    dui::CPaintManagerUI& GetPaintManager() { return paintManager_; }
    ShadowProgram Program() const { return program_; }

private:
    ShadowProgram program_;
    dui::HWND owner_ = nullptr;
    dui::RECT ownerRect_{0, 0, 0, 0};
    dui::CPaintManagerUI paintManager_;
    bool shown_ = false;
    std::wstring image_;
    int alpha_ = 255;
    std::function<void()> onClick_;
};

// The frame picture kelo's windows use.
extern const wchar_t kKeloShadowImage[];
// The one kelo's shadow falls back to when it has none (same picture, blanks in the corners text).
extern const wchar_t kKeloShadowFallback[];
// The uninstaller's frame, a PNG resource.
extern const wchar_t kUninstallerShadowImage[];
