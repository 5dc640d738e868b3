// CBoxWnd: the search box, kelo's main window, of class "BoxWnd". This version is the
// window without its layout: it takes the WM_COPYDATA requests of other processes,
// the summon hot keys and the tray icon's clicks, and ends the program on a quit
// request. The edit, the result list and the dialogs come with the window layer.
#pragma once

#include <string>

#include "core/app_startup.h"
#include "core/ui_hooks.h"
#include "platform/win32/messages.h"
#include "platform/win32/tray.h"

class CApp;

// Box states.
constexpr int BOX_STATE_HIDDEN = 0x100;
constexpr int BOX_STATE_ACTIVE = 0x200;
constexpr int BOX_STATE_INACTIVE = 0x400;

class CBoxWnd : public IBoxWindow {
public:
    explicit CBoxWnd(CApp* app);
    // Saves the settings once more when they changed (locally: the workers have
    // stopped by now).
    ~CBoxWnd() override;
    CBoxWnd(const CBoxWnd&) = delete;
    CBoxWnd& operator=(const CBoxWnd&) = delete;

    static const wchar_t* GetWindowClassName() { return L"BoxWnd"; }

    // Creates the native window: no parent, title "柯洛", style 0x10CF0000, extended
    // style 0x180, default position and size.
    bool Create(win::HINSTANCE instance);
    void PlaceBox();
    void ShowWindow(bool show, bool focus);
    void ShowBox();
    void HideBox();
    int GetState() const { return state_; }

    // Adds the tray icon, starts the start-up thread and the browser scan, sets the
    // log path. Always true.
    bool StartTray(win::HINSTANCE instance);
    win::NOTIFYICONDATAW* GetTrayIconData(win::HINSTANCE instance);

    win::LRESULT HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    // IBoxWindow
    win::HWND GetHWND() const override { return hwnd_; }
    void ShowConfirm(int confirmId, const std::wstring& caption, unsigned mode, const std::wstring& text) override;
    void SetBorderSkin(int index) override;
    void ApplyBorder(int width) override;
    void ApplyTransparency(int alpha) override;
    void InitWindow() override;
    void ShowUserPanel(int flags, bool onlyIfOpen, bool noRefresh) override;
    void RemoveTrayIcon() override;
    void Close() override;
    void SaveRect() override;

    int GetColourIndex() const { return colourIndex_; }
    int GetBorderWidth() const { return borderWidth_; }
    int GetAlpha() const { return alpha_; }

private:
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void OnCopyData(const win::COPYDATASTRUCT* data);
    void OnHotKey(win::WPARAM id);
    void OnTrayNotify(win::LPARAM mouseMessage);
    // Double Alt brings a partly covered active box to the front instead of hiding it.
    void ToggleBox(bool hideOnlyWhenUncovered);

    CApp* app_;
    win::HWND hwnd_ = nullptr;
    int state_ = BOX_STATE_HIDDEN;
    int colourIndex_ = 0;
    int borderWidth_ = 1;
    int alpha_ = 255;
    win::NOTIFYICONDATAW trayData_{};
    bool trayAdded_ = false;
    int altPresses_ = 0;
    win::DWORD altTime_ = 0;
};
