#pragma once
// The layout containers: children stacked top to bottom (vertical), left to
// right (horizontal), or one page at a time (tab).
#include "platform/toolkit/container.h"

namespace dui {

class CVerticalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    void SetPosInternal(RECT rc, bool needInvalidate) override;

protected:
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    void SetPosInternal(RECT rc, bool needInvalidate) override;

protected:
};

class CTabLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;
    int GetCurSel() const { return curSel_; }
    // Shows page index alone; raises "tabselect" (wParam new, lParam old).
    bool SelectItem(int index);
    bool SelectItem(CControlUI* control);
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;

    void SetPosInternal(RECT rc, bool needInvalidate) override;

protected:

private:
    int curSel_ = -1;
};

}  // namespace dui
