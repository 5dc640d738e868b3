/*
 * Stands in for an embedded COM control: it keeps the class id and fails each request to create or
 * fetch the control. Creation is tried from SetAttribute when the paint window exists already,
 * otherwise from DoInit.
 */
#include "platform/toolkit/activex.h"

#include "platform/toolkit/paint_manager.h"
#include "platform/toolkit/toolkit_log.h"

namespace dui {

const wchar_t* CActiveXUI::GetClass() const { return L"ActiveXUI"; }

void* CActiveXUI::GetInterface(const CDuiString& name) {
    if (name == L"ActiveX") return this;
    return CControlUI::GetInterface(name);
}

bool CActiveXUI::CreateControl(const CDuiString& clsid) {
    // Stored before the checks, so GetClsid gives the latest id even when no attempt follows.
    clsid_ = clsid;
    if (clsid_.empty()) return false;
    // One attempt per object, so the failure is logged once however often DoInit or "clsid" leads
    // here.
    if (attempted_) return false;
    attempted_ = true;
    // No COM controls exist on this platform.
    ToolkitLog(LogLevel::Debug, L"create instance of ole failed");
    ToolkitLog(LogLevel::Debug, L"query ole object failed");
    return false;
}

bool CActiveXUI::GetControl(const CDuiString&, void** out) {
    // Cleared so that a caller who ignores the result still holds null.
    if (out) *out = nullptr;
    return false;
}

void CActiveXUI::DoInit() {
    if (!clsid_.empty() && manager_ && manager_->GetPaintWindow()) CreateControl(clsid_);
}

void CActiveXUI::SetAttribute(const CDuiString& name, const CDuiString& value) {
    if (name == L"clsid") {
        clsid_ = value;
        if (manager_ && manager_->GetPaintWindow()) CreateControl(value);
    } else if (name == L"delaycreate") {
        SetDelayCreate(ParseBoolAttr(value));
    } else if (name == L"modulename") {
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

}  // namespace dui
