#pragma once
// CListUI: a list of rows (CListContainerElementUI, or any control) in a
// scrolling body, with a header that can be hidden; it keeps the current
// selection and the row colours. Rows raise "itemhot" / "itemleave" as the
// mouse enters / leaves them, "itemclick" (wParam 1) on a press after selecting
// themselves, "itemactivate" on a double click or Enter; a button-down event
// whose key is 0xFFFF (a program selecting a row) selects without "itemclick".
// The list raises "itemselect" (wParam new, lParam old index) and, with
// menu="true", "menu" on a right click (lParam the client point).
#include "platform/toolkit/label.h"
#include "platform/toolkit/layouts.h"

namespace dui {

struct TListInfoUI {
    int nFont = -1;
    UINT uTextStyle = kTextVCenter | kTextSingleLine;
    RECT rcTextPadding{0, 0, 0, 0};
    DWORD dwTextColor = 0xFF000000;
    DWORD dwBkColor = 0;
    DWORD dwSelectedTextColor = 0;
    DWORD dwSelectedBkColor = 0xFFC1E3FF;
    DWORD dwHotTextColor = 0;
    DWORD dwHotBkColor = 0xFFE9F5FF;
    DWORD dwDisabledTextColor = 0xFFCCCCCC;
    DWORD dwLineColor = 0;
    bool bShowHtml = false;
};

// Applies an item attribute of a list or combo ("itemfont", "itemtextcolor", ...);
// false when the name is not one of them.
bool ApplyListInfoAttribute(TListInfoUI& info, const CDuiString& name, const CDuiString& value);

class IListOwnerUI {
public:
    virtual ~IListOwnerUI() = default;
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false) = 0;
    virtual void DoEvent(TEventUI& event) = 0;
};

class IListItemUI {
public:
    virtual ~IListItemUI() = default;
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    virtual void SetOwner(CControlUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool select = true) = 0;
};

// The scrolling part of a list; right clicks on its empty area find it.
class CListBodyUI : public CVerticalLayoutUI {
public:
    explicit CListBodyUI(CControlUI* owner) : owner_(owner) {}
    const wchar_t* GetClass() const override;
    void DoEvent(TEventUI& event) override;

private:
    CControlUI* owner_;
};

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
public:
    CListUI();
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    CListHeaderUI* GetHeader() const { return header_; }
    CListBodyUI* GetList() const { return body_; }

    // Rows.
    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    int GetCurSel() const override { return curSel_; }
    bool SelectItem(int index, bool takeFocus = false) override;
    TListInfoUI* GetListInfo() override { return &info_; }
    void EnsureVisible(int index);

    void SetItemFont(int index) { info_.nFont = index; Invalidate(); }
    void SetItemTextStyle(UINT style) { info_.uTextStyle = style; Invalidate(); }
    void SetItemTextPadding(RECT rc) { info_.rcTextPadding = rc; Invalidate(); }
    void SetItemTextColor(DWORD c) { info_.dwTextColor = c; Invalidate(); }
    void SetItemBkColor(DWORD c) { info_.dwBkColor = c; Invalidate(); }
    void SetSelectedItemTextColor(DWORD c) { info_.dwSelectedTextColor = c; Invalidate(); }
    void SetSelectedItemBkColor(DWORD c) { info_.dwSelectedBkColor = c; Invalidate(); }
    void SetHotItemTextColor(DWORD c) { info_.dwHotTextColor = c; Invalidate(); }
    void SetHotItemBkColor(DWORD c) { info_.dwHotBkColor = c; Invalidate(); }
    void SetDisabledItemTextColor(DWORD c) { info_.dwDisabledTextColor = c; Invalidate(); }
    void SetItemLineColor(DWORD c) { info_.dwLineColor = c; Invalidate(); }
    void SetItemShowHtml(bool show) { info_.bShowHtml = show; Invalidate(); }
    DWORD GetSelectedItemBkColor() const { return info_.dwSelectedBkColor; }
    DWORD GetHotItemBkColor() const { return info_.dwHotBkColor; }

    SIZE GetScrollPos() const override;
    SIZE GetScrollRange() const override;
    void SetScrollPos(SIZE pos) override;
    void EnableScrollBar(bool enableVertical = true, bool enableHorizontal = false) override;

    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;

private:
    void Reindex(int from);

    CListHeaderUI* header_;
    CListBodyUI* body_;
    TListInfoUI info_;
    int curSel_ = -1;
};

class CListContainerElementUI : public CContainerUI, public IListItemUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    int GetIndex() const override { return index_; }
    void SetIndex(int index) override { index_ = index; }
    IListOwnerUI* GetOwner() override { return owner_; }
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override { return selected_; }
    bool Select(bool select = true) override;
    bool IsHot() const { return hot_; }
    bool Activate() override;
    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enable = true) override;

    void DoEvent(TEventUI& event) override;
    void PaintBkColor(CCanvas& canvas) override;
    void DoPostPaint(CCanvas& canvas, const RECT& rcPaint) override;

private:
    int index_ = -1;
    IListOwnerUI* owner_ = nullptr;
    bool selected_ = false;
    bool hot_ = false;
};

// A plain text row (combo items, simple lists).
class CListLabelElementUI : public CLabelUI, public IListItemUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    int GetIndex() const override { return index_; }
    void SetIndex(int index) override { index_ = index; }
    IListOwnerUI* GetOwner() override { return owner_; }
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override { return selected_; }
    bool Select(bool select = true) override;
    SIZE EstimateSize(SIZE available) override;
    void DoEvent(TEventUI& event) override;
    void PaintBkColor(CCanvas& canvas) override;
    void PaintText(CCanvas& canvas) override;

private:
    int index_ = -1;
    IListOwnerUI* owner_ = nullptr;
    bool selected_ = false;
    bool hot_ = false;
};

}  // namespace dui
