#pragma once
// CPaintManagerUI: the control tree of one window: it lays the tree out, paints
// it into the window, turns window messages into control events (mouse, keys,
// focus, timers), keeps fonts, default attributes and notifiers, and raises
// notifications. A manager that is never attached to a window still serves as
// the context of image drawing.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/canvas.h"
#include "platform/toolkit/image_cache.h"
#include "platform/toolkit/ui_types.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"

namespace dui {

class CToolTipWnd;

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    void Init(HWND hWnd);
    HWND GetPaintWindow() const { return hwnd_; }
    void NeedUpdate();
    void Invalidate();
    void Invalidate(const RECT& rc);

    // The instance and folder that images and layouts are read from.
    static HINSTANCE GetInstance();
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetResourceInstance();
    // The program folder (from the instance's module file name), with a trailing "\".
    static CDuiString GetInstancePath();
    static CDuiString GetResourcePath();
    static void SetResourcePath(const CDuiString& path);
    // The folder this manager reads from: its own when set, else the shared one.
    CDuiString GetResourcePathOf() const;
    void SetOwnResourcePath(const CDuiString& path) { ownResourcePath_ = path; }

    // Window attributes from the layout.
    SIZE GetInitSize() const;
    void SetInitSize(int cx, int cy);
    RECT GetSizeBox() const { return sizeBox_; }
    void SetSizeBox(const RECT& rc) { sizeBox_ = rc; }
    RECT GetCaptionRect() const { return caption_; }
    void SetCaptionRect(const RECT& rc) { caption_ = rc; }
    SIZE GetRoundCorner() const { return roundCorner_; }
    void SetRoundCorner(int cx, int cy);
    SIZE GetMinInfo() const { return minInfo_; }
    void SetMinInfo(int cx, int cy);
    SIZE GetMaxInfo() const { return maxInfo_; }
    void SetMaxInfo(int cx, int cy);
    // Constant opacity of the window (0..255).
    int GetTransparent() const { return opacity_; }
    void SetTransparent(int opacity);
    void SetBackgroundTransparent(bool on) { bkTransparent_ = on; }
    bool IsBackgroundTransparent() const { return bkTransparent_; }
    bool IsShowUpdateRect() const { return false; }

    // Fonts, by index in layout order.
    int AddFont(const CDuiString& name, int size, bool bold, bool underline, bool italic);
    void SetDefaultFont(const CDuiString& name, int size, bool bold, bool underline, bool italic);
    int GetFontCount() const { return static_cast<int>(fonts_.size()); }
    // The native font (for text measurement through GDI); -1 or a bad index: the default.
    win::HFONT GetFont(int index);
    FontSpec GetFontSpec(int index) const;
    void RemoveAllFonts();

    // Default attributes per control class name (as written in layouts: "VScrollBar", "Button").
    void AddDefaultAttributeList(const CDuiString& controlName, const CDuiString& list);
    CDuiString GetDefaultAttributeList(const CDuiString& controlName) const;
    void RemoveAllDefaultAttributeList() { defaults_.clear(); }

    DWORD GetDefaultDisabledColor() const { return disabledColour_; }
    void SetDefaultDisabledColor(DWORD c) { disabledColour_ = c; }
    DWORD GetDefaultFontColor() const { return fontColour_; }
    void SetDefaultFontColor(DWORD c) { fontColour_ = c; }
    DWORD GetDefaultLinkFontColor() const { return linkColour_; }
    void SetDefaultLinkFontColor(DWORD c) { linkColour_ = c; }
    DWORD GetDefaultLinkHoverFontColor() const { return linkHoverColour_; }
    void SetDefaultLinkHoverFontColor(DWORD c) { linkHoverColour_ = c; }
    DWORD GetDefaultSelectedBkColor() const { return selectedBkColour_; }
    void SetDefaultSelectedBkColor(DWORD c) { selectedBkColour_ = c; }

    std::shared_ptr<const TImageInfo> GetImage(const CDuiString& name);
    std::shared_ptr<const TImageInfo> GetImageEx(const CDuiString& name, const CDuiString& type = CDuiString(),
                                                 DWORD mask = 0);

    // The control tree.
    bool AttachDialog(CControlUI* root);
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    // Forgets a control that leaves the tree (names, focus, hot, timers, pending notes).
    void ReapObjects(CControlUI* control);
    // Takes a control removed from the tree and frees it after the current message, so that
    // the handler that removed it, and the control whose event led there, may still read it.
    // False when the manager has no window to post to: the caller frees it then.
    bool AddDelayedCleanup(CControlUI* control);
    CControlUI* GetRoot() const { return root_; }
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindControl(const CDuiString& name) const;
    CControlUI* FindSubControlByPoint(CControlUI* parent, POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* parent, const CDuiString& name) const;
    // Lays the tree out for the client area and paints it into the canvas.
    void Render(CCanvas& canvas, const RECT& rcPaint);
    // Lays the tree out now when something changed.
    void UpdateLayout();

    // Focus. Null clears it (an edit being edited ends its editing).
    CControlUI* GetFocus() const { return focus_; }
    void SetFocus(CControlUI* control);
    bool SetNextTabControl(bool forward = true);
    // Once the keyboard has moved the focus (Tab), the window shows where it is: a
    // control that otherwise looks the same focused (a plain button) marks itself.
    // A window only ever clicked keeps its look.
    void ShowFocusCues();
    bool FocusCuesShown() const { return focusCues_; }
    CControlUI* GetHot() const { return hot_; }

    // Control timers: each raises the "timer" notification with wParam = id.
    bool SetTimer(CControlUI* control, UINT id, UINT elapse);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();

    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return captured_; }

    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    // Synchronous notes reach the notifiers at once; asynchronous ones after the current message.
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, const CDuiString& type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);

    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);

    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    POINT GetMousePos() const { return lastMouse_; }
    // The tooltip of the control under the mouse (empty: none).
    CDuiString GetCurrentToolTip() const;
    SIZE GetClientSize() const;

    // Runs the thread's message loop until WM_QUIT.
    static void MessageLoop();
    static bool TranslateMessage(const win::MSG* msg);

    // Native timer ids start here: well clear of the program's own (1001).
    static constexpr UINT_PTR kFirstTimerId = 0x2000;
    // The native timer that shows a tooltip once the mouse rests.
    static constexpr UINT_PTR kToolTipTimerId = 0x1FFF;
    static constexpr UINT kToolTipDelay = 400;
    // The tooltip shown now (empty: none).
    CDuiString GetShownToolTip() const;

private:
    struct Font {
        FontSpec spec;
        win::HFONT handle = nullptr;
    };
    struct Timer {
        CControlUI* control;
        UINT localId;
        UINT_PTR nativeId;
        UINT elapse;
    };

    win::HFONT MakeFont(Font& font);
    void ApplyRoundRegion();
    void HideToolTip();
    void FlushAsyncNotify();
    void FreeDelayed();
    void Deliver(TNotifyUI& msg);
    void PaintWindow();
    void UpdateHot(POINT pt, WORD keyState);
    void SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam, wchar_t key = 0,
                   WORD keyState = 0);
    static WORD KeyStateNow();

    HWND hwnd_ = nullptr;
    CControlUI* root_ = nullptr;
    CControlUI* focus_ = nullptr;
    bool focusCues_ = false;
    CControlUI* hot_ = nullptr;
    // While the old focus hears that it lost the focus: where the focus goes next.
    bool moving_ = false;
    CControlUI* moveTarget_ = nullptr;
    CControlUI* click_ = nullptr;
    CControlUI* rclick_ = nullptr;
    bool captured_ = false;
    // Asked for the WM_MOUSELEAVE of the pointer's current visit.
    bool mouseTracking_ = false;
    bool updateNeeded_ = true;
    bool firstLayout_ = true;
    POINT lastMouse_{-1, -1};
    SIZE initSize_{0, 0};
    RECT sizeBox_{0, 0, 0, 0};
    RECT caption_{0, 0, 0, 0};
    SIZE roundCorner_{0, 0};
    SIZE minInfo_{0, 0};
    SIZE maxInfo_{0, 0};
    int opacity_ = 255;
    bool bkTransparent_ = false;
    CDuiString ownResourcePath_;
    std::vector<Font> fonts_;
    Font defaultFont_;
    std::map<CDuiString, CDuiString> defaults_;
    DWORD disabledColour_ = 0xFFA7A6AA;
    DWORD fontColour_ = 0xFF000000;
    DWORD linkColour_ = 0xFF0000FF;
    DWORD linkHoverColour_ = 0xFFD3215F;
    DWORD selectedBkColour_ = 0xFFBAE4FF;
    std::multimap<CDuiString, CControlUI*> names_;
    std::vector<Timer> timers_;
    UINT_PTR nextTimerId_ = kFirstTimerId;
    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> preFilters_;
    std::vector<IMessageFilterUI*> filters_;
    std::deque<TNotifyUI> asyncNotify_;
    bool asyncPosted_ = false;
    std::vector<CControlUI*> delayed_;
    bool cleanupPosted_ = false;
    CToolTipWnd* toolTip_ = nullptr;
};

// The message the manager posts to itself to deliver asynchronous notifications.
constexpr UINT WM_DUI_ASYNCNOTIFY = win::WM_APP + 0x0321;
// The message the manager posts to itself to free removed controls.
constexpr UINT WM_DUI_CLEANUP = win::WM_APP + 0x0322;

}  // namespace dui
