#pragma once
// CContainerUI: a control holding child controls: add, remove, order, inset,
// child padding, floating children placed relative to it, an optional vertical
// scroll bar and a foreground colour painted over the children.
#include <vector>

#include "platform/toolkit/control.h"

namespace dui {

class CScrollBarUI;

class CContainerUI : public CControlUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    virtual CControlUI* GetItemAt(int index) const;
    virtual int GetItemIndex(CControlUI* control) const;
    virtual bool SetItemIndex(CControlUI* control, int index);
    virtual int GetCount() const;
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes and destroys the child (unless doNotDestroy or auto-destroy is off).
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
    virtual bool RemoveAt(int index, bool doNotDestroy = false);
    virtual void RemoveAll();
    // Exchanges the children at the two positions.
    virtual bool SwitchItems(int first, int second);

    RECT GetInset() const { return inset_; }
    // The inner rectangle: the item minus the inset and a shown scroll bar; what the
    // children that do not float are clipped to.
    RECT InnerRect() const;
    void SetInset(RECT inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);
    bool IsAutoDestroy() const { return autoDestroy_; }
    void SetAutoDestroy(bool autoDestroy) { autoDestroy_ = autoDestroy; }
    bool IsMouseChildEnabled() const { return mouseChildEnabled_; }
    void SetMouseChildEnabled(bool enable = true) { mouseChildEnabled_ = enable; }

    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;
    CControlUI* FindSubControl(const CDuiString& name);

    void DoEvent(TEventUI& event) override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void DoPaint(CCanvas& canvas, const RECT& rcPaint) override;

    // Scrolling (vertical bar only: the windows use no horizontal one).
    virtual SIZE GetScrollPos() const;
    virtual SIZE GetScrollRange() const;
    virtual void SetScrollPos(SIZE pos);
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void EnableScrollBar(bool enableVertical = true, bool enableHorizontal = false);
    CScrollBarUI* GetVerticalScrollBar() const { return vscroll_; }
    // Height available to the children (the viewport).
    int GetViewportHeight() const;

    void SetPosInternal(RECT rc, bool needInvalidate) override;

protected:
    // Frees a removed child: after the current message when the window is there to post to.
    void Discard(CControlUI* c);
    // Places floating children from their relative rectangles.
    void SetFloatPos(int index);
    // Shows or hides the vertical bar for content of the given height; true when it changed.
    bool ProcessScrollBar(RECT rc, int contentHeight);
    void StyleScrollBar();

    std::vector<CControlUI*> items_;
    RECT inset_{0, 0, 0, 0};
    int childPadding_ = 0;
    bool autoDestroy_ = true;
    bool mouseChildEnabled_ = true;
    CScrollBarUI* vscroll_ = nullptr;
    int scrollY_ = 0;
    int contentHeight_ = 0;
    bool scrollStyled_ = false;
    CDuiString pendingScrollStyle_;
};

}  // namespace dui
