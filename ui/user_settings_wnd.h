// CUserSettingsWnd: the user panel, of class "UserSettingWnd", layout "134": the
// web-search channels in use (view 0x401) and those that can be taken into use
// (0x402), a filter, the row menu, the user menu, and the item editor and the
// sign-in form embedded over the list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/base_shadow_wnd.h"

namespace dui {
class CListUI;
}  // namespace dui

class CApp;
class CBoxWnd;
class CSignWnd;
class CSimpleSettingWnd;
class CUserSettingsWnd;
class Iinfo;

// The row menu (built with the other small windows): made at the screen point for the
// panel's list, with the items of names removed; its handle, or null. It sends its
// choices ("menu_Modify", "menu_Delete", "menu_AddToList", ...) through the list.
class IRowMenuOpener {
public:
    virtual ~IRowMenuOpener() = default;
    virtual win::HWND Open(CUserSettingsWnd* panel, dui::CControlUI* list, win::POINT at,
                           const std::vector<std::wstring>& removed) = 0;
};
void SetRowMenuOpener(std::unique_ptr<IRowMenuOpener> opener);

constexpr int VIEW_IN_USE = 0x401;
constexpr int VIEW_MORE = 0x402;

class CUserSettingsWnd : public CBaseShadowWnd {
public:
    CUserSettingsWnd(CBoxWnd* box, CApp* app);

    const wchar_t* GetWindowClassName() const override { return L"UserSettingWnd"; }
    dui::CDuiString GetSkinFile() override { return layout_; }
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    dui::CControlUI* CreateControl(const wchar_t* className) override;

    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override;
    dui::LRESULT OnNcHitTest(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam, dui::BOOL& bHandled) override;
    void OnFinalMessage(dui::HWND hwnd) override;

    void SetBoxWindow(win::HWND box) { boxHwnd_ = box; }
    void AddRow(const Iinfo& item, dui::CListUI* list, int kind);
    void FillList(int viewCode, bool fade);
    void ShowList(bool empty, bool refill);
    void ResetView();
    void AddRowById(const std::wstring& id, int kind);
    std::wstring GetRowId(int row, int* kind);
    void DeleteItem(const std::wstring& id, int viewCode, int kind);
    void ShowEmbeddedWindow(int mode, int action, int row);
    void UploadSettings();
    void ShowRowMenu(win::POINT at);
    void MoveHotRow(int row);

    int GetViewCode() const { return viewCode_; }
    int GetSelectedRow() const { return selectedRow_; }
    int GetHotRow() const { return hotRow_; }
    dui::CListUI* GetList() const { return list_; }
    CSimpleSettingWnd* GetEditor() const { return editor_; }
    CSignWnd* GetSignWindow() const { return sign_; }
    // The id of the row a deletion question was asked about, while the question is open.
    const std::wstring& PendingDeleteId() const { return pendingDeleteId_; }

private:
    // USERSETTING_SIZE_TOP and _LEFT := the panel's window top and left.
    void StorePosition();
    ~CUserSettingsWnd() override = default;

    void AddAddRow();
    void CloseEmbedded();
    void StartFade();
    void SetRowColour(int row, dui::DWORD colour);
    dui::CControlUI* RowPart(int row, const wchar_t* name);
    dui::CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }
    void Filter();
    void OpenUserMenu();
    void DeleteCurrentConfirmed();

    std::wstring layout_ = L"134";
    CBoxWnd* box_;
    dui::CListUI* list_ = nullptr;
    int selectedRow_ = -1;
    int hotRow_ = -1;
    int viewCode_ = 0;
    CSimpleSettingWnd* editor_ = nullptr;
    CSignWnd* sign_ = nullptr;
    win::HWND editorHwnd_ = nullptr;
    win::HWND signHwnd_ = nullptr;
    win::HWND rowMenu_ = nullptr;
    win::HWND userMenu_ = nullptr;
    win::HWND boxHwnd_ = nullptr;
    CApp* app_;
    bool closePending_ = false;
    std::wstring pendingDeleteId_;
    int pendingDeleteKind_ = 0;
    int fadeStep_ = -1;
};
