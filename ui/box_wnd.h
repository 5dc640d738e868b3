// CBoxWnd: the search box, kelo's main window, of class "BoxWnd": a borderless,
// resizable input line (layout "129") with a coloured frame drawn by its shadow,
// that grows into a drop-down result list while the user types. Its files:
// box_wnd.cpp (window, layout, placement, frames), box_notify.cpp (the toolkit's
// notifications: typing, Enter, arrow keys, row clicks), box_messages.cpp (window
// messages: hot keys, tray, WM_COPYDATA, the program's own messages, the openers),
// box_list.cpp (the result list and the hint strip).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/app_startup.h"
#include "core/program_names.h"
#include "core/ui_hooks.h"
#include "platform/win32/messages.h"
#include "platform/win32/tray.h"
#include "query/result_entry.h"
#include "ui/base_shadow_wnd.h"
#include "ui/result_item.h"

class CApp;

namespace dui {
class CEditUI;
class CLabelUI;
class CListUI;
class CContainerUI;
class CHorizontalLayoutUI;
}  // namespace dui

// Box states.
constexpr int BOX_STATE_HIDDEN = 0x100;
constexpr int BOX_STATE_ACTIVE = 0x200;
constexpr int BOX_STATE_INACTIVE = 0x400;

// States of the result list.
constexpr int LIST_STATE_OPENING = 0x301;
constexpr int LIST_STATE_OPEN = 0x302;
constexpr int LIST_STATE_CLOSED = 0x303;

// The edit's timer that re-adds a lost tray icon.
constexpr int TIMER_TRAY_REFRESH = 1000;

// Confirm ids of the box's notices and questions.
constexpr int CONFIRM_ID_SAVE_SITE = 2;
constexpr int CONFIRM_ID_NOTICE = 513;
constexpr int CONFIRM_ID_FILE_NOT_FOUND = 1139;
constexpr int CONFIRM_ID_LAUNCHER_UNTRUSTED = 1140;
constexpr int CONFIRM_ID_NO_BROWSER = 1141;
constexpr int CONFIRM_ID_NO_ENGINE = 1167;
constexpr int CONFIRM_ID_SUGGEST_SITE = 1170;
constexpr int CONFIRM_ID_UPDATE = 1214;

// The most characters the box's edit takes, typed or pasted: as much as a native
// edit takes unless told otherwise, far more than any query or address needs.
constexpr unsigned kBoxTextLimit = 32767;
// At most this many rows are shown.
constexpr size_t kMaxResultRows = 5;
// Results applied or the list opened less than this long ago: a focus change does not collapse it.
constexpr win::DWORD kListSettleTime = 500;

class CBoxWnd : public CBaseShadowWnd, public IBoxWindow {
public:
    explicit CBoxWnd(CApp* app);
    // Saves the settings once more when they changed (locally: the workers have
    // stopped by now).
    ~CBoxWnd() override;

    static const wchar_t* ClassName() { return kBoxWindowClass; }
    const wchar_t* GetWindowClassName() const override { return ClassName(); }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }

    // Creates the window with its shadow, still hidden: no parent, title "柯洛", style
    // 0x10CF0000 less WS_VISIBLE, extended style 0x180, default position and size.
    bool Create(win::HINSTANCE instance);
    void PlaceBox();
    void ShowBox();
    void HideBox();
    // After a query ran: collapse the list, empty the edit, hide when HIDE_PER_TIME asks.
    void FinishQuery(bool hide);
    int GetState() const { return state_; }

    // Adds the tray icon, starts the start-up thread and the browser scan, sets the
    // log path. Always true.
    bool StartTray(win::HINSTANCE instance);
    win::NOTIFYICONDATAW* GetTrayIconData(win::HINSTANCE instance);

    // ---- the window (box_wnd.cpp) ----
    void InitWindow() override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    dui::LRESULT OnGetMinMaxInfo(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                 dui::BOOL& bHandled) override;
    dui::LRESULT OnSize(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    dui::LRESULT OnClose(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void SetModeIcon(const std::wstring& text);
    // null: a random hint; an empty text hides the placeholder.
    void ShowPlaceholder(const wchar_t* text);
    // The hit-test answer of a screen point.
    win::LRESULT HitTest(win::POINT screen);

    // ---- notifications (box_notify.cpp) ----
    void Notify(dui::TNotifyUI& msg) override;
    void SelectRow(int index);
    void ClearCurrentInput();

    // ---- messages (box_messages.cpp) ----
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    void ShowSettings(int tab);
    void ShowFeedback();
    void ShowSimpleSetting();
    // ---- the guide (box_guide.cpp) ----
    // Guide step 0..5 unless its FIRST_PROMPT bit is set or its window is covered.
    void ShowGuideStep(int step);
    void RefreshResults();

    // ---- the result list and the hint strip (box_list.cpp) ----
    void FillRows(const ResultList* rows);
    void OpenList();
    void CollapseList(bool force);
    void ShowHint(const std::wstring& text);
    // The width the hint strip adds to the box: 0 while it is hidden.
    int HintStripWidth() const;

    // ---- IBoxWindow ----
    win::HWND GetHWND() const override { return hwnd_; }
    void ShowConfirm(int confirmId, const std::wstring& caption, unsigned mode, const std::wstring& text) override;
    void SetBorderSkin(int index) override;
    void ApplyBorder(int width) override;
    void ApplyTransparency(int alpha) override;
    void ShowUserPanel(int flags, bool onlyIfOpen, bool noRefresh) override;
    void RemoveTrayIcon() override;
    void Close() override;
    void SaveRect() override;

    // The confirmation window for any owner window (the box, the settings window,
    // the user panel); the answer goes to owner's window while it still exists.
    static void ShowConfirm(win::HWND owner, int confirmId, const wchar_t* caption, unsigned mode,
                            const wchar_t* text);

    // What the box shows and keeps (the tests read it).
    int GetColourIndex() const { return colourIndex_; }
    int GetBorderWidth() const { return borderWidth_; }
    int GetAlpha() const { return alpha_; }
    int GetListState() const { return listState_; }
    bool IsListBelow() const { return listBelow_; }
    int GetStamp() const { return stamp_; }
    int GetModeIconKind() const { return modeIconKind_; }
    bool IsPlaceholderOn() const { return placeholder_; }
    const std::vector<std::unique_ptr<CResultItem>>& GetRows() const { return rows_; }
    const std::vector<std::wstring>& GetFrameImages() const { return frameImages_; }
    dui::CEditUI* GetEdit() const { return edit_; }
    dui::CListUI* GetList() const { return downList_; }
    dui::CLabelUI* GetHintLabel() const { return preBox_; }
    dui::CLabelUI* GetModeIconLabel() const { return postBox_; }
    dui::CLabelUI* GetPlaceholderLabel() const { return firstLbl_; }
    dui::CControlUI* GetUpperLine() const { return ulineCtr_; }
    dui::CControlUI* GetLowerLine() const { return dlineCtr_; }
    // The size of the edit row (boxCtr).
    win::SIZE GetBoxSize() const;
    // The edit's font for the box height: 0 below 30, then one more every 4.5 pixels
    // (38 pixels give font 3, the layout's 14-point font).
    static int EditFontFor(int height);
    // The rows' font for an edit row of that height: 5 from 48 pixels, else one more
    // every 4.5 pixels from 27.
    static int RowFontFor(int rowHeight);
    // The frame picture text for a colour index (focused: its "hit" variant).
    std::wstring FrameText(bool focused) const;

private:
    void FindControls();
    void SetState(int state);
    void HoldShiftEnter(bool hold);
    void ShowFocusFrame(bool focused);
    void RunText(win::WPARAM wParam);
    void TypeAhead();
    void LookUp(bool setTickAlways);
    void OnArrow(bool down);
    void OnEditWindowEnded();
    void RunClickedRow(dui::CControlUI* row);
    void OnCopyData(const win::COPYDATASTRUCT* data);
    void OnHotKey(win::WPARAM id);
    void OnTrayNotify(win::LPARAM mouseMessage);
    void OnConfirmed(win::LPARAM confirmId);
    void OnResults(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void OnModeIconMessage(win::WPARAM kind, win::LPARAM id);
    void OnDownloadProgress(win::WPARAM done, win::LPARAM expected);
    void OnParentNotify(win::WPARAM wParam);
    void OnBoxFocusLost();
    void OnClickBox(win::LPARAM lParam);
    void ToggleUserPanel();
    void OnMoving(win::RECT* rect);
    void SaveAtSessionEnd();
    void SendNotify(const wchar_t* type, win::WPARAM wParam);
    win::RECT WorkAreaOfBox() const;
    // The image name of a channel is refused when it could leave the skin folder or
    // add attributes to the image text.
    static bool IsSafeImageName(const std::wstring& name);
    // A plug-in channel's picture: a path inside the plug-in folder (any case)
    // that does not leave it.
    static bool IsPluginImageName(const std::wstring& name, const std::wstring& pluginFolder);

    bool initialised_ = false;
    std::wstring layout_ = L"129";
    CApp* app_;
    win::DWORD lastListTick_ = 0;
    int colourIndex_ = 0;
    std::vector<std::wstring> frameImages_;
    bool skipTextChange_ = false;
    dui::CEditUI* edit_ = nullptr;
    dui::CLabelUI* preBox_ = nullptr;
    dui::CLabelUI* postBox_ = nullptr;
    dui::CLabelUI* firstLbl_ = nullptr;
    dui::CListUI* downList_ = nullptr;
    dui::CControlUI* boxCtr_ = nullptr;
    dui::CContainerUI* boxFrame_ = nullptr;
    dui::CControlUI* ulineCtr_ = nullptr;
    dui::CControlUI* dlineCtr_ = nullptr;
    bool listBelow_ = true;
    // How far the box's left edge moved to the left when the hint strip came.
    long hintGrowth_ = 0;
    bool placeholder_ = true;
    int state_ = BOX_STATE_HIDDEN;
    win::NOTIFYICONDATAW trayData_{};
    bool trayAdded_ = false;
    win::HWND userPanel_ = nullptr;
    // The address the keep-this-site question is about: the run empties the edit
    // before the question is answered.
    std::wstring siteToKeep_;
    win::HWND feedback_ = nullptr;
    win::HWND settingsWnd_ = nullptr;
    win::HWND trayMenu_ = nullptr;
    std::vector<std::unique_ptr<CResultItem>> rows_;
    int listState_ = LIST_STATE_CLOSED;
    int borderWidth_ = 1;
    long caret_ = 0;
    int stamp_ = 0;
    int modeIconKind_ = 0;
    bool frameOnFocusLoss_ = true;
    int alpha_ = 255;
    bool shiftEnterHeld_ = false;
    bool shadowClosed_ = false;
    int altPresses_ = 0;
    win::DWORD altTime_ = 0;
    int clickCount_ = 0;
    win::DWORD clickTime_ = 0;
};
