#pragma once
// CBaseShadowWnd: the base of every window of the three programs: a layout
// window that creates its shadow (CShadowWnd) with it, keeps it placed and
// drawn when the window moves, is resized, gains the focus or is shown, hides
// it with the window and closes it when the window closes.
#include <string>

#include "platform/toolkit/window_impl_base.h"
#include "ui/shadow_wnd.h"

class CBaseShadowWnd : public dui::WindowImplBase {
public:
    // The program variant is the process's (CShadowWnd::SetProgram) at construction.
    CBaseShadowWnd();
    explicit CBaseShadowWnd(ShadowProgram program);
    ~CBaseShadowWnd() override;

    // The shadow first (no owner, empty title, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS,
    // WS_EX_LAYERED | WS_EX_TOOLWINDOW), then the window, then the shadow's owner.
    dui::HWND Create(dui::HWND parent, const wchar_t* title, dui::DWORD style, dui::DWORD exStyle, int x, int y,
                     int cx, int cy);
    // The installer's form: no parent, style 0x100, default position and size.
    dui::HWND Create(const wchar_t* title, dui::DWORD exStyle);
    // The uninstaller's form: title "卸载程序", default y and size.
    dui::HWND Create(dui::DWORD style, dui::DWORD exStyle, int x);

    // show and takeFocus: SW_SHOWNORMAL; show only: SW_SHOWNOACTIVATE; else SW_HIDE; the shadow follows.
    virtual void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the shadow (kelo: with a new picture when image is not null).
    void ShowShadow(const wchar_t* image = nullptr);
    // kelo: a new picture for a visible shadow (null hides it); the uninstaller: the picture Create uses.
    virtual void SetShadowImage(const wchar_t* image);
    void RedrawShadow();
    // Opacity of the window and its shadow in percent (0..100).
    void SetOpacity(int percent);

    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnSize(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    dui::LRESULT OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    dui::LRESULT OnDestroy(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;

    // The installer keeps the layout text in the base; the others override these.
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    void SetLayout(const std::wstring& layout) { layout_ = layout; }

    // Closes the shadow and lets go of it at once: a form embedded into another window has
    // none, and nothing draws or places one while the posted close is on its way.
    void DropShadow();
    // The shadow while its native window exists, else null.
    CShadowWnd* GetShadow() const;
    // Ends the window and its shadow at once, without a close (what its end saves is
    // still saved): once the message loop has ended, nothing would handle the closes
    // that a close or the window's end posts, and the objects would never be freed.
    void EndNow();
    // EndNow of the window of hwnd, when it is one of these.
    static void EndNow(win::HWND hwnd);
    const std::wstring& GetShadowImage() const { return shadowImage_; }
    ShadowProgram Program() const { return program_; }

protected:
    // A window that is a caption where the pointer is still lets its controls see
    // the pointer there (their hover, their tooltips): the non-client move at
    // lParam (screen coordinates) goes to the layout as a client one.
    void PassCaptionMouseMove(dui::LPARAM lParam);

private:
    void PlaceShadow();
    void CloseShadow();

    ShadowProgram program_;
    CShadowWnd* shadow_ = nullptr;
    dui::HWND shadowHwnd_ = nullptr;
    std::wstring shadowImage_;
    std::wstring layout_;
};
