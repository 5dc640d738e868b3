// CBrowserPanelWnd (class "CBrowserPanelWnd"): the popup grid of the browsers found on
// the machine, five to a row, opened from the settings window's browser page; a click
// on a browser hands its row index to the owner, and the chooser closes on any click
// and when it loses the focus.
#pragma once

#include <string>

#include "query/result_entry.h"
#include "ui/base_shadow_wnd.h"

// The window that opened the chooser (the settings window).
class IBrowserChooserOwner {
public:
    virtual ~IBrowserChooserOwner() = default;
    virtual win::HWND GetChooserOwnerHwnd() const = 0;
    // row: an index of the rows given to Fill, never 0 (the current default).
    virtual void OnBrowserChosen(int row) = 0;
};

class CBrowserPanelWnd : public CBaseShadowWnd {
public:
    explicit CBrowserPanelWnd(IBrowserChooserOwner* owner);

    const wchar_t* GetWindowClassName() const override { return L"CBrowserPanelWnd"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    // Rows 1 on (row 0, the current default, is not offered), five to a grid row.
    void Fill(const ResultList& rows);
    void Place();
    int GetHeight() const { return height_; }
    // The chooser's height for that many rows (the default's included).
    static int HeightFor(size_t rows);

private:
    ~CBrowserPanelWnd() override = default;

    std::wstring layout_;
    int height_ = 0;
    int width_ = 270;
    IBrowserChooserOwner* owner_;
};
