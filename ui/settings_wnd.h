// CSettingsWnd: the options dialog, of class "SettingWnd", layout "130", with its
// general, account, appearance and browser pages. Each change is written into the
// settings store at once and applied to the running program at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "query/result_entry.h"
#include "ui/base_shadow_wnd.h"

class CApp;
class CBoxWnd;
class CSettingsWnd;

// The rows of the installed browsers, the default browser's first; each row's value
// is the program path and its icon a handle the caller then owns. Installed by the
// browser scan; until then only the default browser's row is known.
using BrowserRowsSource = std::function<void(CApp* app, ResultList& rows)>;
void SetBrowserRowsSource(BrowserRowsSource source);

// The browser chooser the "更改设置" button opens (built with the other small windows).
class IBrowserChooserOpener {
public:
    virtual ~IBrowserChooserOpener() = default;
    // Shows the rows for the settings window at the screen point; its handle, or null.
    // The chooser reports a clicked row through CSettingsWnd::OnBrowserChosen.
    virtual win::HWND Open(CSettingsWnd* owner, const ResultList& rows, win::POINT at) = 0;
};
void SetBrowserChooserOpener(std::unique_ptr<IBrowserChooserOpener> opener);

// The summon hot key's SHORT_KEY value of a combo item, and back (-1: no item).
int ShortKeyOfItem(int item);
int ItemOfShortKey(int shortKey);
// The transparency field's text as stored: a decimal number clamped to 0..100, 0 for
// anything else.
int TransparencyOfText(const std::wstring& text);

class CSettingsWnd : public CBaseShadowWnd {
public:
    CSettingsWnd(CBoxWnd* box, CApp* app);

    const wchar_t* GetWindowClassName() const override { return L"SettingWnd"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    void SelectTab(int index);
    void OnBrowserChosen(int row);
    const ResultList& BrowserRows() const { return browserRows_; }
    static const wchar_t* const kBorderColours[5];

private:
    ~CSettingsWnd() override;

    void StartBrowserIconThread();
    static win::DWORD BrowserIconThread(void* param);
    // Takes the rows (and their icons) over, freeing the icons of the rows it held.
    void TakeBrowserRows(ResultList rows);
    // A notice owned by this window, which does nothing with its answer.
    void ShowNotice(const wchar_t* caption, const wchar_t* text);
    void SetMainPageLook(bool isDefault);
    void ApplyTransparency();
    void ShowBrowserState();
    dui::CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }

    std::wstring layout_ = L"130";
    CBoxWnd* box_;
    std::vector<std::wstring> borderColours_;
    CApp* app_;
    ResultList browserRows_;
    unsigned flags_ = 0;
    bool closePending_ = false;
    bool selectingStoredKey_ = false;
    win::HWND browserChooser_ = nullptr;
};
