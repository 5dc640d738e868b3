#pragma once
// CWindowWnd: a native window bound to an object: it registers the window
// class, creates the window, routes its messages to HandleMessage and calls
// OnFinalMessage once the window is gone (the object itself stays unless a
// class deletes itself there).
#include <atomic>

#include "platform/toolkit/ui_types.h"
#include "platform/win32/messages.h"

namespace dui {

constexpr UINT IDOK = 1;
constexpr UINT IDCANCEL = 2;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return hwnd_; }
    operator HWND() const { return hwnd_; }

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT rc,
                win::HMENU menu = nullptr);
    HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x = win::CW_USEDEFAULT,
                int y = win::CW_USEDEFAULT, int cx = win::CW_USEDEFAULT, int cy = win::CW_USEDEFAULT,
                win::HMENU menu = nullptr);
    HWND CreateDuiWindow(HWND parent, const wchar_t* name, DWORD style = 0, DWORD exStyle = 0);
    HWND Subclass(HWND hwnd);
    void Unsubclass();
    // show and takeFocus: SW_SHOWNORMAL; show only: SW_SHOWNOACTIVATE; else SW_HIDE.
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Runs a message loop until the window is gone; answers the code given to Close.
    UINT ShowModal();
    // Posts WM_CLOSE with the code as wParam.
    void Close(UINT ret = IDOK);
    // Centres the window over its visible owner, else in its monitor's work area.
    void CenterWindow();
    void SetIcon(UINT resourceId);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void ResizeClient(int cx = -1, int cy = -1);

    virtual const wchar_t* GetWindowClassName() const = 0;
    virtual const wchar_t* GetSuperClassName() const;
    virtual UINT GetClassStyle() const;

    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hwnd);

protected:
    static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Workers read a window's handle (to send it their answers) while its own
    // thread may be clearing it at the window's end.
    std::atomic<HWND> hwnd_{nullptr};
    win::WNDPROC oldWndProc_;
    bool subclassed_ = false;
    UINT modalResult_ = 0;
};

}  // namespace dui
