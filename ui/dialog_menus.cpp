/*
 * Implements the two opener interfaces and installs one instance of each, through which the popups
 * are created and shown. A choice in the browser panel goes to SettingsChooserOwner, which passes
 * the row on to the settings window it was last bound to. The row menu gets the list control
 * directly, so no answer comes back through this code.
 */
#include "ui/dialog_menus.h"

#include <memory>

#include "ui/browser_panel_wnd.h"
#include "ui/menu_wnd.h"
#include "ui/settings_wnd.h"
#include "ui/user_settings_wnd.h"

namespace {

// Only one settings window is open at a time; the chooser's answer reaches it only
// while that window still exists (window handles are never reused in a run).
class SettingsChooserOwner : public IBrowserChooserOwner {
public:
    void Bind(CSettingsWnd* settings) {
        // The handle is kept beside the pointer so that OnBrowserChosen can test the window
        // without touching an object that may already be deleted.
        settings_ = settings;
        hwnd_ = settings->GetHWND();
    }
    win::HWND GetChooserOwnerHwnd() const override { return hwnd_; }
    void OnBrowserChosen(int row) override {
        if (settings_ != nullptr && win::IsWindow(hwnd_)) settings_->OnBrowserChosen(row);
    }

private:
    CSettingsWnd* settings_ = nullptr;
    win::HWND hwnd_ = nullptr;
};

class ChooserOpener : public IBrowserChooserOpener {
public:
    win::HWND Open(CSettingsWnd* owner, const ResultList& rows, win::POINT) override {
        if (owner == nullptr) return nullptr;
        // The panel keeps a plain pointer to owner_, so this opener must outlive each panel it
        // makes. Every opening binds the same object again.
        owner_.Bind(owner);
        auto* chooser = new CBrowserPanelWnd(&owner_);
        win::HWND hwnd = chooser->Create(owner->GetHWND(), L"browsers", 0x86C80000, 0x180, 0, 0, 0, 0);
        if (hwnd == nullptr) return nullptr;
        chooser->Fill(rows);
        chooser->Place();
        chooser->ShowWindow(true, true);
        return hwnd;
    }

private:
    SettingsChooserOwner owner_;
};

class RowMenuOpener : public IRowMenuOpener {
public:
    win::HWND Open(CUserSettingsWnd*, dui::CControlUI* list, win::POINT at,
                   const std::vector<std::wstring>& removed) override {
        auto* menu = new CMenuWnd(list, at.x, at.y);
        win::HWND hwnd = menu->Create(nullptr, L"用户面板", 0x86C80000, 0x180, 0, 0, 0, 0);
        if (hwnd == nullptr) return nullptr;
        // Entries are taken out while the menu is still hidden; a name that matches no control is
        // skipped.
        for (const std::wstring& name : removed)
            if (dui::CControlUI* item = menu->GetPaintManager()->FindControl(name.c_str())) menu->RemoveItem(item);
        menu->ShowWindow(true, true);
        return hwnd;
    }
};

}  // namespace

void InstallDialogMenus() {
    SetBrowserChooserOpener(std::make_unique<ChooserOpener>());
    SetRowMenuOpener(std::make_unique<RowMenuOpener>());
}
