#pragma once
// CComboUI: a drop-down choice among its items (CListLabelElementUI rows). A
// click opens the list in a popup window; choosing a row closes it and raises
// "itemselect" (wParam the new index, lParam the old one).
#include "platform/toolkit/container.h"
#include "platform/toolkit/list.h"
#include "platform/toolkit/state_images.h"

namespace dui {

class CComboWnd;

class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    CComboUI();
    ~CComboUI() override;
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    UINT GetControlFlags() const override;

    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    int GetCurSel() const override { return curSel_; }
    bool SelectItem(int index, bool takeFocus = false) override;
    TListInfoUI* GetListInfo() override { return &info_; }
    void DoEvent(TEventUI& event) override;
    bool Activate() override;
    // Whether the drop-down is open.
    bool IsDropped() const { return window_ != nullptr; }
    void CloseDropDown();

    CDuiString GetText() const override;
    SIZE GetDropBoxSize() const { return dropSize_; }
    void SetTextPadding(RECT rc) { textPadding_ = rc; Invalidate(); }

    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;
    void SetPosInternal(RECT rc, bool needInvalidate) override;
    void DoPaint(CCanvas& canvas, const RECT& rcPaint) override;

private:
    friend class CComboWnd;
    void Reindex();

    TListInfoUI info_;
    int curSel_ = -1;
    RECT textPadding_{4, 0, 4, 0};
    SIZE dropSize_{0, 150};
    UINT state_ = 0;
    CStateImages images_;
    CComboWnd* window_ = nullptr;
};

}  // namespace dui
