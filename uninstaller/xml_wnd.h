#pragma once
// CXMLWnd: an uninstaller window whose layout is an XML resource number given
// as text ("102") or an inline XML document.
#include <string>

#include "ui/base_shadow_wnd.h"

namespace uninstall {

class CXMLWnd : public CBaseShadowWnd {
public:
    explicit CXMLWnd(const std::wstring& layout) : layout_(layout) {}

    const wchar_t* GetWindowClassName() const override { return L"卸载窗口"; }
    void InitWindow() override;
    dui::CDuiString GetSkinFolder() override { return dui::CDuiString(); }
    dui::CDuiString GetSkinFile() override { return layout_; }
    // A click on "closebtn" ends the loop.
    void Notify(dui::TNotifyUI& msg) override;

private:
    std::wstring layout_;
};

}  // namespace uninstall
