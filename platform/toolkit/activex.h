#pragma once
// CActiveXUI: the place of an embedded COM control. This platform hosts none:
// creating the control fails, the failure is logged at DEBUG level and the
// place stays empty; "showactivex" is raised only for a control that exists.
#include "platform/toolkit/control.h"

namespace dui {

class CActiveXUI : public CControlUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    CDuiString GetClsid() const { return clsid_; }
    bool CreateControl(const CDuiString& clsid);
    // The control's interface; always false here.
    bool GetControl(const CDuiString& iid, void** out);
    bool IsDelayCreate() const { return delayCreate_; }
    void SetDelayCreate(bool delay) { delayCreate_ = delay; }

    void DoInit() override;
    void SetAttribute(const CDuiString& name, const CDuiString& value) override;

private:
    CDuiString clsid_;
    bool delayCreate_ = true;
    bool attempted_ = false;
};

}  // namespace dui
