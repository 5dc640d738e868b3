#pragma once
// COptionUI: a button that stays selected; options of one group select one at
// a time. "click" comes before the change, then "selectchanged".
// CCheckBoxUI: an option without a group.
#include "platform/toolkit/button.h"

namespace dui {

class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    bool Activate() override;
    CDuiString GetGroup() const { return group_; }
    void SetGroup(const CDuiString& group) { group_ = group; }
    bool IsSelected() const { return selected_; }
    // Changes the selection; raises "selectchanged" when it changes (and notify is set).
    virtual void Selected(bool selected, bool notify = true);

    void SetSelectedImage(const CDuiString& image) { selectedImage_ = image; Invalidate(); }
    void SetSelectedHotImage(const CDuiString& image) { selectedHotImage_ = image; Invalidate(); }
    void SetSelectedTextColor(DWORD c) { selectedTextColour_ = c; }
    void SetSelectedBkColor(DWORD c) { selectedBkColour_ = c; }

    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintBkColor(CCanvas& canvas) override;
    void PaintStatusImage(CCanvas& canvas) override;
    void PaintText(CCanvas& canvas) override;

protected:
    CDuiString group_;
    bool selected_ = false;
    CDuiString selectedImage_, selectedHotImage_;
    DWORD selectedTextColour_ = 0, selectedBkColour_ = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;
    void SetCheck(bool check) { Selected(check); }
    bool GetCheck() const { return IsSelected(); }
};

}  // namespace dui
