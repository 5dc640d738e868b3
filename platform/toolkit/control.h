#pragma once
// CControlUI: the base of every element of a window's control tree: position,
// size rules, colours, background image, border, visibility, focus, events,
// attributes and painting.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolkit/canvas.h"
#include "platform/toolkit/ui_types.h"

namespace dui {

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual CDuiString GetName() const;
    virtual void SetName(const CDuiString& name);
    virtual const wchar_t* GetClass() const;
    virtual void* GetInterface(const CDuiString& name);
    virtual UINT GetControlFlags() const;

    virtual bool Activate();
    virtual CPaintManagerUI* GetManager() const;
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* GetParent() const;

    // Text (thread-safe: progress workers set texts directly).
    virtual CDuiString GetText() const;
    virtual void SetText(const CDuiString& text);

    // Appearance.
    DWORD GetBkColor() const { return bkColor_; }
    void SetBkColor(DWORD colour);
    DWORD GetBorderColor() const { return borderColor_; }
    void SetBorderColor(DWORD colour);
    DWORD GetFocusBorderColor() const { return focusBorderColor_; }
    void SetFocusBorderColor(DWORD colour);
    // A colour painted over the control and its children (0: none).
    DWORD GetForeColor() const { return foreColor_.load(); }
    void SetForeColor(DWORD colour);
    CDuiString GetBkImage() const;
    void SetBkImage(const CDuiString& image);
    int GetBorderSize() const { return borderSize_; }
    void SetBorderSize(int size);
    SIZE GetBorderRound() const { return borderRound_; }
    void SetBorderRound(SIZE round);
    // Draws an image string into the control's rectangle; false when it cannot be loaded.
    bool DrawImage(CCanvas& canvas, const CDuiString& image, const CDuiString& modify = CDuiString());

    // Position: absolute in the window's client area.
    virtual const RECT& GetPos() const;
    // A floating control takes rc relative to its parent's top-left corner.
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetX() const;
    virtual int GetY() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT padding);
    virtual SIZE GetFixedXY() const;
    virtual void SetFixedXY(SIZE xy);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidth(int cx);
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeight(int cy);
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int cx);
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int cx);
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int cy);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int cy);
    // The relative rectangle of a floating control ("pos").
    RECT GetFloatPos() const { return floatPos_; }

    virtual CDuiString GetToolTip() const;
    virtual void SetToolTip(const CDuiString& text);

    virtual UINT_PTR GetTag() const;
    virtual void SetTag(UINT_PTR tag);
    virtual CDuiString GetUserData() const;
    virtual void SetUserData(const CDuiString& text);

    virtual bool IsVisible() const;
    virtual void SetVisible(bool visible = true);
    virtual void SetInternVisible(bool visible = true);
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enable = true);
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool enable = true);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool enable = true);
    virtual bool IsFocused() const;
    virtual void SetFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool isFloat = true);

    // menu="true": a right click raises "menu" with the cursor point.
    bool IsContextMenuUsed() const { return contextMenu_; }
    void SetContextMenuUsed(bool used) { contextMenu_ = used; }

    virtual CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags);

    // Expires when the control is deleted: a handler of a notification the control
    // raises may remove it from its window, so code that goes on afterwards checks this.
    std::weak_ptr<void> GetLifeToken() const { return life_; }

    void Invalidate();
    bool IsUpdateNeeded() const { return updateNeeded_; }
    void NeedUpdate();
    void NeedParentUpdate();

    virtual void Init();
    virtual void DoInit();

    // Entry of every event; passes it to the parent when the control is not mouse-enabled.
    virtual void Event(TEventUI& event);
    virtual void DoEvent(TEventUI& event);

    virtual void SetAttribute(const CDuiString& name, const CDuiString& value);
    CControlUI* ApplyAttributeList(const CDuiString& list);

    virtual SIZE EstimateSize(SIZE available);

    virtual void DoPaint(CCanvas& canvas, const RECT& rcPaint);
    virtual void PaintBkColor(CCanvas& canvas);
    virtual void PaintBkImage(CCanvas& canvas);
    virtual void PaintStatusImage(CCanvas& canvas);
    virtual void PaintText(CCanvas& canvas);
    virtual void PaintBorder(CCanvas& canvas);
    // Painted after the children of a container.
    virtual void DoPostPaint(CCanvas& canvas, const RECT& rcPaint);

    // Places the control at an absolute rectangle (layouts use this).
    virtual void SetPosInternal(RECT rc, bool needInvalidate);

protected:
    friend class CContainerUI;
    friend class CPaintManagerUI;

    CPaintManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    CDuiString name_;
    CDuiString text_;
    CDuiString toolTip_;
    CDuiString userData_;
    UINT_PTR tag_ = 0;
    RECT rcItem_{0, 0, 0, 0};
    RECT rcPadding_{0, 0, 0, 0};
    RECT floatPos_{0, 0, 0, 0};
    SIZE cxyFixed_{0, 0};
    SIZE cxyMin_{0, 0};
    SIZE cxyMax_{9999, 9999};
    bool updateNeeded_ = true;
    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
    bool focused_ = false;
    bool float_ = false;
    bool contextMenu_ = false;
    DWORD bkColor_ = 0;
    DWORD borderColor_ = 0;
    DWORD focusBorderColor_ = 0;
    std::atomic<DWORD> foreColor_{0};
    CDuiString bkImage_;
    int borderSize_ = 0;
    SIZE borderRound_{0, 0};

private:
    std::shared_ptr<void> life_ = std::make_shared<char>(0);
};

// Attribute value helpers shared by the controls.
bool ParseBoolAttr(const CDuiString& value);
// Numbers a layout gives are bounded when they are read, so that no size, sum
// of sizes or font size can overflow later: lengths and coordinates to
// ±kLayoutMaxLength pixels, other numbers to the range of an int.
constexpr long kLayoutMaxLength = 32767;
RECT ParseRectAttr(const CDuiString& value);
SIZE ParseSizeAttr(const CDuiString& value);
int ParseIntAttr(const CDuiString& value);
int ParseLengthAttr(const CDuiString& value);
int ClampLayoutLength(long value);
DWORD ParseColourAttr(const CDuiString& value);
// A text style with an alignment applied: the words "left", "center", "right", "top",
// "vcenter", "bottom" (blank or comma separated; "vcenter" is no "center").
UINT ParseAlignAttr(UINT style, const CDuiString& value);

// The lock that workers and the painting thread share while they touch control state.
class CUiLock {
public:
    CUiLock();
    ~CUiLock();
    CUiLock(const CUiLock&) = delete;
    CUiLock& operator=(const CUiLock&) = delete;
};

}  // namespace dui
