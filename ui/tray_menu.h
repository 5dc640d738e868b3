// The tray menu: CTrayMenuWnd, a small popup list of class "TrayMenu" (layout "132")
// built from a one-line menu description with one level of submenus; it closes when
// it loses the focus with the pointer outside it and its open submenu. A click on an
// item goes to its ContextMenuListener, which runs the command behind the item's id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/base_shadow_wnd.h"

class CApp;
class CBoxWnd;

namespace dui {
class CListUI;
}

struct TrayMenuItem {
    std::wstring label;
    bool hasSubmenu = false;
    int id = 0;
    std::wstring icon;  // relative to the program folder; may be empty
    std::vector<TrayMenuItem> submenu;
};

// Each label, id text and icon path of a description is at most this long.
constexpr size_t kMenuTextLimit = 129;
// One row of a menu.
constexpr int kMenuRowHeight = 26;
constexpr int kMenuWidth = 120;

// A user's name as a menu label: the characters that the description's grammar
// reads ("]", "=", ",", "{", "}", "(", ")") are dropped and the rest is cut to the limit,
// so a name can neither end its label early nor add items.
std::wstring MenuSafeLabel(const std::wstring& name);

class OnMenuItemClickListener {
public:
    virtual ~OnMenuItemClickListener() = default;
    // True when the command was handled, which closes the menu.
    virtual bool OnMenuItemClick(dui::CControlUI* element) = 0;
};

class ContextMenuListener : public OnMenuItemClickListener {
public:
    ContextMenuListener(CBoxWnd* box, CApp* app) : box_(box), app_(app) {}
    bool OnMenuItemClick(dui::CControlUI* element) override;
    // The command behind an item id; true when it was handled.
    bool RunCommand(int id);

private:
    CBoxWnd* box_;
    CApp* app_;
};

class CTrayMenuWnd : public CBaseShadowWnd {
public:
    CTrayMenuWnd(CBoxWnd* owner, const std::wstring& description);
    CTrayMenuWnd(CBoxWnd* owner, const std::vector<TrayMenuItem>& items);

    const wchar_t* GetWindowClassName() const override { return L"TrayMenu"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    // Parses a description ("{[label]=id(icon),[label]={...}id}"); false on a syntax
    // error, when items holds what came before it.
    static bool ParseItems(const std::wstring& text, std::vector<TrayMenuItem>& items);
    // The menu's rectangle: a submenu beside its row (parent given and index not -1),
    // else at the cursor; then kept on the monitor.
    static win::RECT PlaceRect(bool submenu, int index, const win::RECT* parent, win::POINT cursor, size_t count,
                               const win::RECT& monitor);
    // Opens upwards past the monitor's bottom (a top menu with its bottom at the point,
    // a submenu with its bottom on its row's bottom) and to the left past its right
    // (a top menu left of the point, a submenu left of its parent, one pixel apart).
    static void ClampToMonitor(const win::RECT& in, win::RECT& out, bool submenu, const win::RECT& monitor);

    void Place(int index, const win::RECT* parent, win::POINT cursor);
    void OpenSubmenu(int index);
    void CloseSubmenu();
    bool IsCursorInChain() const;
    // hwnd is a window (or a shadow) of this menu or of its open submenus.
    bool OwnsWindow(win::HWND hwnd) const;

    // The top menu owns the listener the opener gives it.
    void SetListener(std::unique_ptr<OnMenuItemClickListener> listener) { listener_ = std::move(listener); }
    const std::vector<TrayMenuItem>& Items() const { return items_; }
    CTrayMenuWnd* GetOpenSubmenu() const { return submenu_; }
    dui::CListUI* GetList() const { return list_; }

private:
    ~CTrayMenuWnd() override = default;

    std::wstring layout_ = L"132";
    CBoxWnd* owner_;
    CTrayMenuWnd* parent_ = nullptr;
    CTrayMenuWnd* submenu_ = nullptr;
    std::unique_ptr<OnMenuItemClickListener> listener_;
    int parentItemId_ = 0;
    int hotIndex_ = -1;
    std::vector<TrayMenuItem> items_;
    dui::CListUI* list_ = nullptr;
};

// Installs the tray menu's opener into the box's openers.
void InstallTrayMenuOpener();
